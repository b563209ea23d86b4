/*
 * Keeps one folder choice in g_folder and builds file paths from it. While it is empty,
 * FileBesideProgram asks for the executable's path at each call. A folder set later affects only
 * paths built afterwards, so the choice comes first.
 */
#include "program_files.h"

#include <algorithm>
#include <iterator>

#include "platform/file_replace.h"
#include "platform/module.h"

namespace {
std::u16string g_folder;
}

bool IsSystemProgramFolder(const std::u16string& folder) {
    static const char16_t* const kFolders[] = {
        u"/bin",       u"/sbin",          u"/usr/bin",        u"/usr/sbin",
        u"/usr/games", u"/usr/local/bin", u"/usr/local/sbin", u"/usr/local/games",
    };
    return std::find(std::begin(kFolders), std::end(kFolders), folder) != std::end(kFolders);
}

void UseDefaultProgramFolder() {
    std::u16string own = plat::GetModuleFileNameW();
    size_t last = own.rfind(plat::kPathSeparator);
    if (last == std::u16string::npos) {
        return;
    }
    std::u16string folder = own.substr(0, last);
    // For a program directly under the root, folder is empty; the added separator still names the
    // root.
    if (IsSystemProgramFolder(folder) || !plat::IsWritableFolder(folder + plat::kPathSeparator)) {
        SetProgramFolder(plat::UserConfigFolder(u"zembra"));
    }
}

void SetProgramFolder(const std::u16string& folder) {
    g_folder = folder;
    // "/data//" becomes "/data", but a lone "/" stays, since an empty folder would mean the
    // executable's own.
    while (g_folder.size() > 1 && g_folder.back() == plat::kPathSeparator) {
        g_folder.pop_back();
    }
}

PathResult FileBesideProgram(const char16_t* name, std::u16string& path) {
    // The last name is only a placeholder, cut off again below.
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
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte first: U+0041 becomes 41 00.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    // The folder may hold a link put in the file's place: it is replaced, not followed.
    return plat::ReplaceFileAtName(path, bytes);
}
