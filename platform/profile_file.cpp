// The profile file on disk: read whole, written whole through a new file renamed over it.
#include <string>

#include "files.h"
#include "platform/profile.h"

namespace plat {

namespace {

// A settings file is a few kilobytes; anything far larger is not one of ours.
constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

}  // namespace

bool ReadProfile(const std::u16string& path, Profile& profile) {
    std::string bytes;
    switch (ReadWholeFile(path, kMaxFileSize, bytes)) {
        case FileRead::Ok:
            profile = Profile::Parse(bytes);
            return true;
        case FileRead::Missing:
            profile = Profile();
            return true;
        case FileRead::Failed:
            break;
    }
    return false;
}

bool WriteProfile(const std::u16string& path, const Profile& profile) {
    // The file holds the mail password: readable and writable by its owner only.
    return ReplaceWholeFile(path, profile.Serialize(), true);
}

Profile ProfileFile::Read() const {
    Profile profile;
    if (!ReadProfile(path_, profile)) {
        return Profile();
    }
    return profile;
}

bool ProfileFile::Write(const Profile& profile) const {
    return WriteProfile(path_, profile);
}

int ProfileFile::GetProfileIntW(std::u16string_view section, std::u16string_view key,
                                int defaultValue) const {
    return Read().GetInt(section, key, defaultValue);
}

std::u16string ProfileFile::GetProfileStringW(std::u16string_view section, std::u16string_view key,
                                              std::u16string_view defaultValue) const {
    return Read().GetString(section, key, defaultValue);
}

bool ProfileFile::WriteProfileIntW(std::u16string_view section, std::u16string_view key,
                                   int value) const {
    return Update([&](Profile& p) { return p.SetInt(section, key, value); });
}

bool ProfileFile::WriteProfileStringW(std::u16string_view section, std::u16string_view key,
                                      std::u16string_view value) const {
    return Update([&](Profile& p) { return p.SetString(section, key, value); });
}

}  // namespace plat
