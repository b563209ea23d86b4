// The XDG autostart entry that starts the program at log-on.
#include "platform/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "config_home.h"
#include "files.h"
#include "platform/blanks.h"
#include "utf8.h"

namespace plat {

namespace {

constexpr const char* kEntryGroup = "[Desktop Entry]";
// A larger entry makes ReadWholeFile fail, so ReadAutostartCommand then reports no command.
constexpr size_t kMaxEntrySize = 64 * 1024;

// Worked out afresh on each call, so a changed environment takes effect at once. An empty result
// means there is no configuration folder; reading, writing and removing all check for it before
// they touch the disk.
std::string EntryFile() {
    std::string folder = ConfigHome();
    return folder.empty() ? std::string() : folder + "/autostart/zembra.desktop";
}

// Inside double quotes of an Exec value these four are written with a backslash.
bool QuotedEscape(char c) {
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

// Run-key command line to Exec value: the Exec quoting, "%%" for "%", then the escapes
// of a desktop entry's string values.
std::string ExecValue(const std::string& command) {
    // The two passes must run in this order, because the second also doubles the backslashes the
    // first one adds. For example, "C:\a" in quotes becomes "C:\\a" after the first pass and
    // "C:\\\\a" in the file, while 50% becomes 50%%.
    std::string exec;
    bool quoted = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            exec.push_back(c);
        } else if (quoted && QuotedEscape(c)) {
            exec.push_back('\\');
            exec.push_back(c);
        } else if (c == '%') {
            exec += "%%";
        } else {
            exec.push_back(c);
        }
    }
    std::string value;
    for (char c : exec) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\r':
                value += "\\r";
                break;
            case '\t':
                value += "\\t";
                break;
            default:
                value.push_back(c);
        }
    }
    return value;
}

// The reverse of ExecValue.
std::string CommandLine(const std::string& value) {
    // Undoes the two layers in the opposite order: the string escapes first, then the quoting and
    // "%%". Four backslashes inside quotes shrink to two and then to one.
    std::string exec;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (c == '\\' && i + 1 < value.size()) {
            char n = value[++i];
            switch (n) {
                // ExecValue never writes \s, but an entry made by another program may hold it.
                case 's':
                    exec.push_back(' ');
                    break;
                case 'n':
                    exec.push_back('\n');
                    break;
                case 'r':
                    exec.push_back('\r');
                    break;
                case 't':
                    exec.push_back('\t');
                    break;
                case '\\':
                    exec.push_back('\\');
                    break;
                default:
                    // An unknown escape keeps both of its characters, so nothing of the value is
                    // lost.
                    exec.push_back('\\');
                    exec.push_back(n);
            }
        } else {
            exec.push_back(c);
        }
    }
    std::string command;
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (c == '"') {
            quoted = !quoted;
            command.push_back(c);
        } else if (quoted && c == '\\' && i + 1 < exec.size() && QuotedEscape(exec[i + 1])) {
            command.push_back(exec[++i]);
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            // Only a doubled percent sign shrinks; a single one, as in %u, passes through
            // unchanged.
            command.push_back(exec[++i]);
        } else {
            command.push_back(c);
        }
    }
    return command;
}

// Works like mkdir -p. The search starts at index 1 to step over the leading slash, so
// /home/u/.config tries /home, /home/u and then the whole path, where find gives npos and substr
// takes everything. Levels that exist already are passed over through EEXIST; new ones are open to
// the owner only.
bool MakeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

}  // namespace

std::u16string AutostartEntryPath() {
    return FromUtf8(EntryFile());
}

// Returns true only for an entry that would really start the program; on false, commandLine is
// left untouched.
bool ReadAutostartCommand(std::u16string& commandLine) {
    std::string name = EntryFile();
    std::string bytes;
    if (name.empty() || ReadWholeFile(FromUtf8(name), kMaxEntrySize, bytes) != FileRead::Ok) {
        return false;
    }
    bool inGroup = false;
    bool found = false;
    bool hidden = false;
    bool switchedOff = false;
    std::string exec;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t stop = bytes.find('\n', start);
        if (stop == std::string::npos) {
            stop = bytes.size();
        }
        // The views point into bytes, which must stay unchanged while the loop runs.
        std::string_view line = std::string_view(bytes).substr(start, stop - start);
        start = stop + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = TrimBlanks(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Any other group header ends the entry's group, so an Exec key in an action group,
            // for instance, is not taken for the program's own.
            inGroup = line == kEntryGroup;
            continue;
        }
        // Splits at the first equals sign, so a command may contain further ones.
        size_t eq = line.find('=');
        if (!inGroup || eq == std::string_view::npos) {
            continue;
        }
        // Keys of a desktop entry are case-sensitive; the first of a name counts.
        std::string_view key = TrimBlanks(line.substr(0, eq));
        std::string_view value = TrimBlanks(line.substr(eq + 1));
        if (key == "Exec" && !found) {
            found = true;
            exec = value;
        } else if (key == "Hidden") {
            hidden = value == "true";
        } else if (key == "X-GNOME-Autostart-enabled") {
            switchedOff = value == "false";
        }
    }
    // An entry that is present but hidden or switched off counts as no autostart.
    if (!found || hidden || switchedOff) {
        return false;
    }
    commandLine = FromUtf8(CommandLine(exec));
    return true;
}

bool WriteAutostartCommand(std::u16string_view commandLine) {
    std::string name = EntryFile();
    if (name.empty() || commandLine.empty()) {
        return false;
    }
    // ReplaceWholeFile makes its new file beside the target and creates no folders, so they have
    // to exist first.
    std::string folder = name.substr(0, name.rfind('/'));
    if (!MakeFolders(folder)) {
        return false;
    }
    // The whole entry is written anew, which drops any Hidden key or other additions. ExecValue
    // turns line breaks in the command into escapes, so the command cannot spill into a further
    // key.
    std::string text = std::string(kEntryGroup) +
                       "\n"
                       "Type=Application\n"
                       "Name=Zembra\n"
                       "Exec=" +
                       ExecValue(ToUtf8(commandLine)) +
                       "\n"
                       "Terminal=false\n"
                       "X-GNOME-Autostart-enabled=true\n";
    return ReplaceWholeFile(FromUtf8(name), text, false);
}

bool RemoveAutostartEntry() {
    std::string name = EntryFile();
    // Also false when there was no entry to remove. If the entry is a symbolic link, the link
    // itself goes and its target stays.
    return !name.empty() && ::unlink(name.c_str()) == 0;
}

}  // namespace plat
