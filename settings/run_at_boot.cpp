#include "settings/run_at_boot.h"

#include "platform/autostart.h"
#include "platform/module.h"
#include "textcodec/ascii_case.h"

std::u16string RunAtBootCommand() {
    std::u16string path = plat::GetModuleFileNameW();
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
    return !expected.empty() && EqualsIgnoringAsciiCase(stored, expected);
}

bool ApplyRunAtBoot(bool bRunAtBoot) {
    std::u16string command = RunAtBootCommand();
    if (command.empty()) {
        return false;
    }
    return bRunAtBoot ? plat::WriteAutostartCommand(command) : plat::RemoveAutostartEntry();
}
