#include "settings/run_at_boot.h"

#include "platform/autostart.h"
#include "platform/module.h"

namespace {

char16_t FoldCase(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::u16string RunAtBootCommand() {
    std::u16string path = plat::GetModuleFileName();
    if (path.empty()) {
        return {};
    }
    return u"\"" + path + u"\" hide";
}

bool IsRunAtBootRegistered() {
    std::u16string stored;
    if (!plat::ReadAutostartCommand(stored)) {
        return false;
    }
    std::u16string expected = RunAtBootCommand();
    return !expected.empty() && SameIgnoringCase(stored, expected);
}

bool ApplyRunAtBoot(bool bRunAtBoot) {
    std::u16string command = RunAtBootCommand();
    if (command.empty()) {
        return false;
    }
    return bRunAtBoot ? plat::WriteAutostartCommand(command) : plat::RemoveAutostartEntry();
}
