/*
 * Reads and writes whole files as raw bytes, counts folder entries, and keeps a scratch folder for
 * the lifetime of an object.
 */
#include "support/files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/text.h"

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::size_t CountEntries(const std::string& folder) {
    std::size_t n = 0;
    // Subfolders count as one entry each, and a folder that can't be opened throws.
    for (auto it = std::filesystem::directory_iterator(folder);
         it != std::filesystem::directory_iterator(); ++it) {
        ++n;
    }
    return n;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zembra-XXXXXX").string();
    // mkdtemp replaces the X's in place; on failure path_ stays empty, which tells the destructor
    // to remove nothing.
    if (::mkdtemp(pattern.data())) {
        path_ = pattern;
    }
}

TempDir::~TempDir() {
    if (path_.empty()) {
        return;
    }
    // A test may have taken the rights away to see a write fail.
    std::error_code ec;
    // The error code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

std::u16string TempDir::wfile(const std::string& name) const {
    return Wide(file(name));
}
