// Whole files and scratch folders for the tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::string& path);
// Creates or replaces the file with exactly these bytes.
void WriteBytes(const std::string& path, std::string_view bytes);

// How many entries the folder holds.
std::size_t CountEntries(const std::string& folder);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::u16string wfile(const std::string& name) const;

  private:
    std::string path_;
};
