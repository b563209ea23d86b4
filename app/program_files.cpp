#include "program_files.h"

#include <cstdio>

#include "platform/codepage.h"
#include "platform/module.h"

namespace {
// Empty means the executable's own folder.
std::u16string g_folder;
}

void SetProgramFolder(const std::u16string& folder) {
    g_folder = folder;
    // "/data//" becomes "/data", while a lone "/" is kept.
    while (g_folder.size() > 1 && g_folder.back() == plat::kPathSeparator) {
        g_folder.pop_back();
    }
}

// The path is set only on Ok. With the folder "/data" and the name "IP.TXT", own is
// "/data/zembra", the last separator is at 5 and the result is "/data/IP.TXT".
PathResult FileBesideProgram(const char16_t* name, std::u16string& path) {
    std::u16string own =
        g_folder.empty() ? plat::GetModuleFileNameW() : g_folder + plat::kPathSeparator + u"zembra";
    if (own.empty()) {
        return PathResult::NoModulePath;
    }
    size_t last = own.rfind(plat::kPathSeparator);
    if (last == std::u16string::npos) {
        return PathResult::NoSeparator;
    }
    path = own.substr(0, last + 1) + name;
    return PathResult::Ok;
}

bool WriteAddressFile(const std::u16string& path, const std::u16string& text) {
    std::string name = plat::ToCodePage(plat::kCpUtf8, path);
    if (name.empty()) {
        return false;
    }
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
        return false;
    }
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
