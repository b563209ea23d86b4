/*
 * Builds the autostart command from the executable's path and the folder kept in g_folder, and
 * uses that one text both to write the entry and to recognise it later. SetRunAtBootFolder has to
 * come before the other calls, since an entry written with another folder no longer matches.
 */
#include "settings/run_at_boot.h"

#include "platform/autostart.h"
#include "platform/module.h"
#include "textcodec/ascii_case.h"

namespace {

std::u16string g_folder;

std::u16string Quoted(const std::u16string& path) {
    std::u16string quoted = u"\"" + path;
    // A folder ending in a backslash (a drive's root) would escape the closing quote.
    if (plat::kAutostartBackslashesEscapeQuotes) {
        size_t last = path.find_last_not_of(u'\\');
        quoted.append(path.size() - (last == std::u16string::npos ? 0 : last + 1), u'\\');
    }
    return quoted + u"\"";
}

}  // namespace

void SetRunAtBootFolder(std::u16string folder) {
    g_folder = std::move(folder);
}

std::u16string RunAtBootCommand() {
    std::u16string path = plat::GetModuleFileNameW();
    if (path.empty() || path.find(u'"') != std::u16string::npos ||
        g_folder.find(u'"') != std::u16string::npos) {
        return {};
    }
    std::u16string command = Quoted(path);
    if (!g_folder.empty()) {
        command += u" --dir " + Quoted(g_folder);
    }
    return command + u" hide";
}

bool IsRunAtBootRegistered() {
    std::u16string stored;
    if (!plat::ReadAutostartCommand(stored)) {
        return false;
    }
    std::u16string expected = RunAtBootCommand();
    // Without this test an entry stored as empty text would equal the empty result of a failed
    // build.
    if (expected.empty()) {
        return false;
    }
    return plat::kAutostartIgnoresCase ? EqualsIgnoringAsciiCase(stored, expected)
                                       : stored == expected;
}

bool ApplyRunAtBoot(bool bRunAtBoot) {
    std::u16string command = RunAtBootCommand();
    if (command.empty()) {
        return false;
    }
    return bRunAtBoot ? plat::WriteAutostartCommand(command) : plat::RemoveAutostartEntry();
}
