// A folder of a test's own under the system's temporary folder, removed with its files.
#pragma once

#include <string>

class TempFolder {
  public:
    // tag goes into the folder's name (blanks and characters outside the ANSI code page
    // show that a path reaches its user whole).
    explicit TempFolder(const std::u16string& tag = u"");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::u16string& Path() const { return path_; }
    std::u16string File(const std::u16string& name) const { return path_ + u"\\" + name; }

  private:
    std::u16string path_;
};

// The bytes of a file; empty when it cannot be read.
std::string ReadBytes(const std::u16string& path);
void WriteBytes(const std::u16string& path, const std::string& bytes);
bool Exists(const std::u16string& path);
// The names in a folder, without "." and "..".
int CountFiles(const std::u16string& folder);
// A path in double quotes, as a command line names a program whose path may hold blanks.
// (Built by appending: GCC 12 at -O3 warns, wrongly, of an overlapping copy in u"\"" + path.)
std::u16string Quoted(const std::u16string& path);
