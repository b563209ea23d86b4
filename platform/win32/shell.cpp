#include "platform/shell.h"

#include <windows.h>

#include <shellapi.h>

#include "command_text.h"

namespace plat {

namespace {

// The parameters reach the program as one argument, also with blanks or quotes in them,
// by the rules its start-up code splits a command line with.
std::u16string OneArgument(const std::u16string& text) {
    if (!text.empty() && text.find_first_of(u" \t\"") == std::u16string::npos) {
        return text;
    }
    std::u16string quoted = u"\"";
    size_t backslashes = 0;
    for (char16_t c : text) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: doubled there, and the quote escaped.
        quoted.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, u'\\');
    quoted.push_back(u'"');
    return quoted;
}

}  // namespace

// Sets the variables for the life of the object and puts back what was there: a program
// the shell starts inherits the environment of the moment.
class ScopedVariables {
  public:
    explicit ScopedVariables(const Environment& extra) {
        for (const auto& [name, value] : extra) {
            Saved saved{name, {}, false};
            DWORD size = ::GetEnvironmentVariableW(Wide(name), nullptr, 0);
            if (size > 0) {
                std::u16string old(size, u'\0');
                DWORD n = ::GetEnvironmentVariableW(Wide(name), Wide(old), size);
                old.resize(n);
                saved.value = old;
                saved.had = true;
            }
            saved_.push_back(saved);
            ::SetEnvironmentVariableW(Wide(name), Wide(value));
        }
    }
    ~ScopedVariables() {
        for (const Saved& s : saved_) {
            ::SetEnvironmentVariableW(Wide(s.name), s.had ? Wide(s.value) : nullptr);
        }
    }
    ScopedVariables(const ScopedVariables&) = delete;
    ScopedVariables& operator=(const ScopedVariables&) = delete;

  private:
    struct Saved {
        std::u16string name;
        std::u16string value;
        bool had;
    };
    static const wchar_t* Wide(const std::u16string& s) {
        return reinterpret_cast<const wchar_t*>(s.c_str());
    }
    static wchar_t* Wide(std::u16string& s) { return reinterpret_cast<wchar_t*>(s.data()); }
    std::vector<Saved> saved_;
};

int ShellExecuteOpen(const std::u16string& command, const std::u16string& parameters,
                     const Environment& extra) {
    CommandText parts = SplitCommand(command);
    if (parts.program.empty()) {
        return SE_ERR_FNF;
    }
    ScopedVariables variables(extra);
    // The typed arguments go as they stand, the program splits them by its own rules; the
    // file's path follows them as one more argument.
    std::u16string argument = parts.arguments;
    if (!parameters.empty()) {
        argument += argument.empty() ? u"" : u" ";
        argument += OneArgument(parameters);
    }
    HINSTANCE result = ::ShellExecuteW(
        nullptr, L"open", reinterpret_cast<const wchar_t*>(parts.program.c_str()),
        argument.empty() ? nullptr : reinterpret_cast<const wchar_t*>(argument.c_str()), nullptr,
        SW_SHOWNORMAL);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

}  // namespace plat
