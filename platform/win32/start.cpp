#include "platform/start.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "platform/codepage.h"

namespace plat {

namespace {

// A handle the program was started with: a file, a pipe or a console of its own.
bool Inherited(DWORD which) {
    HANDLE h = ::GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        args.push_back(ToCodePage(kCpUtf8, reinterpret_cast<const char16_t*>(wide[i])));
    }
    ::LocalFree(wide);
    return args;
}

std::string EnvironmentValue(const char* name) {
    std::u16string wide = FromCodePage(kCpUtf8, name);
    DWORD size =
        ::GetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(wide.c_str()), nullptr, 0);
    if (wide.empty() || size <= 1) {
        return {};
    }
    std::u16string value(size, u'\0');
    size = ::GetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(wide.c_str()),
                                     reinterpret_cast<wchar_t*>(value.data()), size);
    value.resize(size);
    return ToCodePage(kCpUtf8, value);
}

void UseOneHeap() {}

void UseParentConsole() {
    bool out = Inherited(STD_OUTPUT_HANDLE);
    bool err = Inherited(STD_ERROR_HANDLE);
    // Attached also when both are redirected: Ctrl+C in that console then ends the
    // program, as it ends every other program started there.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (!out) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!err) {
        std::freopen("CONOUT$", "w", stderr);
    }
}

void WriteStandardOutput(std::u16string_view text) {
    std::fflush(stdout);
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode)) {
        // A console shows characters: UTF-8 bytes would be read in its code page.
        size_t done = 0;
        while (done < text.size()) {
            DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
            DWORD written = 0;
            if (!::WriteConsoleW(out, text.data() + done, chunk, &written, nullptr) ||
                written == 0) {
                return;
            }
            done += written;
        }
        return;
    }
    const std::string bytes = ToCodePage(kCpUtf8, text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

}  // namespace plat
