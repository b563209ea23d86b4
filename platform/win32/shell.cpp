#include "platform/shell.h"

#include <windows.h>

#include <shellapi.h>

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

int ShellExecuteOpen(const std::u16string& file, const std::u16string& parameters) {
    if (file.empty()) {
        return SE_ERR_FNF;
    }
    std::u16string argument = parameters.empty() ? std::u16string() : OneArgument(parameters);
    HINSTANCE result = ::ShellExecuteW(
        nullptr, L"open", reinterpret_cast<const wchar_t*>(file.c_str()),
        argument.empty() ? nullptr : reinterpret_cast<const wchar_t*>(argument.c_str()), nullptr,
        SW_SHOWNORMAL);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

}  // namespace plat
