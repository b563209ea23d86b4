// The profile file: a Windows initialization file read and written by the rules of the
// profile functions.
//
// - A line "[name]" opens a section; a line "key=value" gives a value. Section and key
//   names compare without regard to case; the first section and key of a name count.
// - A key that is absent reads as the caller's default. Integers read as the profile
//   functions read them: blanks, a sign, then digits up to the first other character.
// - A rewritten key keeps its place; a new key goes to the end of its section, a new
//   section to the end of the file. Every other line stays byte for byte as it was.
//
// Encoding. Lines are written in UTF-8. On reading, a UTF-16 file with its byte-order mark
// and a file in the ANSI code page (as the Windows program leaves it) read as well: each
// line of a byte file that is not UTF-8 is taken in the ANSI code page.
//
// Values. A value is written as it stands unless it would not read back the same: one
// with a control character (a line break, say), blanks at either end or a pair of
// enclosing quotes is written in double quotes, with \\ for a backslash, \xHH for a
// control character and \uHHHH for a lone surrogate. So every value comes back exactly
// as it was saved, always on one line: no value can add a key or a section. Reading a
// value in double quotes takes those escapes only when every backslash in it begins one;
// otherwise the quotes are dropped and the rest is taken as it stands, as the Windows
// functions do. No letter escapes such as \n: a quoted Windows path like "C:\tools\new"
// reads as the path it is.
//
// Writing replaces the whole file by a new one renamed over it, so a failed write leaves
// the old file whole. The file holds a credential and is kept readable by its owner only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The lines of a profile file as read, with the edits made to them.
class Profile {
  public:
    // Parses the bytes of a file; never fails (what is not a section or key is kept as is).
    static Profile Parse(std::string_view bytes);
    // The bytes of the file: untouched lines exactly as read, edited lines in UTF-8.
    std::string Serialize() const;

    // False when the key is absent; value is then left alone.
    bool Get(std::u16string_view section, std::u16string_view key, std::u16string& value) const;
    std::u16string GetString(std::u16string_view section, std::u16string_view key,
                             std::u16string_view defaultValue) const;
    int GetInt(std::u16string_view section, std::u16string_view key, int defaultValue) const;

    // What in the bytes read is no profile. The number (from 1) of the first line that is
    // no section, key, comment or blank, or holds a control character other than a tab
    // (random bytes, a UTF-16 text read as bytes); 0 when there is none.
    size_t FirstStrangeLine() const;
    // The bytes of line number (from 1) as read.
    std::string_view LineBytes(size_t number) const;
    // A UTF-16 file whose last character was cut (an odd number of bytes).
    bool CutUtf16() const { return cut_; }

    // False, and nothing changed, for a name that cannot be stored: empty, or holding a
    // line break, a key with "=", a section with "]".
    bool SetString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    bool SetInt(std::u16string_view section, std::u16string_view key, int value);

  private:
    struct Line {
        enum class Kind { Blank, Other, Section, Key };  // Blank: also a comment
        Kind kind = Kind::Other;
        std::u16string text;   // the line without its end
        std::string raw;       // its bytes as read (UTF-8 unless ansi_)
        std::string end;       // "\r\n", "\n", "\r" or "" for a last line without one
        std::u16string name;   // section or key name, blanks trimmed
        std::u16string value;  // a key's value, read back (quotes and escapes undone)
    };
    struct Place {
        bool sectionFound = false;
        size_t sectionLine = 0;  // the section's header
        size_t lastLine = 0;     // the section's last line that is neither blank nor comment
        bool keyFound = false;
        size_t keyLine = 0;
    };

    static void Classify(Line& line);
    Place Find(std::u16string_view section, std::u16string_view key) const;
    std::string NewLineEnd() const;
    void EndLastLine();

    std::string bom_;    // a UTF-8 byte-order mark the file began with, kept
    bool ansi_ = false;  // some line was in the ANSI code page: write all lines anew
    bool cut_ = false;   // UTF-16 with an odd number of bytes
    std::vector<Line> lines_;
};

// The whole file: false when it exists but cannot be read (a missing file is an empty one).
bool ReadProfile(const std::u16string& path, Profile& profile);
// Writes the profile as the file's new content; false, with the old file whole, on failure.
bool WriteProfile(const std::u16string& path, const Profile& profile);

// The profile functions on one file: each call reads (and writes) the file anew.
class ProfileFile {
  public:
    ProfileFile() = default;
    explicit ProfileFile(std::u16string path) : path_(std::move(path)) {}

    const std::u16string& Path() const { return path_; }
    void SetPath(std::u16string path) { path_ = std::move(path); }

    int GetProfileIntW(std::u16string_view section, std::u16string_view key,
                       int defaultValue) const;
    std::u16string GetProfileStringW(std::u16string_view section, std::u16string_view key,
                                     std::u16string_view defaultValue) const;
    bool WriteProfileIntW(std::u16string_view section, std::u16string_view key, int value) const;
    bool WriteProfileStringW(std::u16string_view section, std::u16string_view key,
                             std::u16string_view value) const;

    // The whole file at once, for callers that read or write many keys together.
    Profile Read() const;  // empty when the file cannot be read
    bool Write(const Profile& profile) const;
    // Reads the file, applies edit and writes the result; false when the file cannot be
    // read or written, or edit returns false.
    template <class Edit>
    bool Update(Edit&& edit) const {
        Profile profile;
        if (!ReadProfile(path_, profile) || !edit(profile)) {
            return false;
        }
        return WriteProfile(path_, profile);
    }

  private:
    std::u16string path_;
};

}  // namespace plat
