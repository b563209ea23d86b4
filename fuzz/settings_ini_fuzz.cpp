// settings.ini as the fuzzer writes it, read by the profile reader. The input is the
// file, optionally followed by three NUL-separated parts: a section, a key and a value
// (UTF-8) to set. An unedited UTF-8 file writes back byte for byte; a value set reads
// back, also from the file written; no other key changes.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "textcodec/textcodec.h"

namespace {

using plat::Profile;

std::u16string Wide(std::string_view utf8) {
    return Utf8ToWide(std::string(utf8).c_str());
}

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) {
        s.remove_suffix(1);
    }
    return s;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

// The (section, key) pairs a UTF-8 file seems to hold, read roughly: enough to ask the
// profile about, since a pair it does not hold reads as absent before and after alike.
std::vector<std::pair<std::u16string, std::u16string>> KeysOf(std::string_view file) {
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    std::u16string section;
    std::size_t from = 0;
    while (from <= file.size()) {
        std::size_t to = file.find_first_of("\r\n", from);
        to = to == std::string_view::npos ? file.size() : to;
        const std::u16string line = Wide(file.substr(from, to - from));
        const std::u16string_view text = Trim(line);
        if (!text.empty() && text.front() == u'[') {
            const std::size_t close = text.find(u']');
            section = Trim(
                text.substr(1, close == std::u16string_view::npos ? text.size() - 1 : close - 1));
        } else if (const std::size_t eq = text.find(u'='); eq != std::u16string_view::npos) {
            keys.emplace_back(section, Trim(text.substr(0, eq)));
        }
        from = to + 1;
    }
    return keys;
}

// Well-formed UTF-8 after an optional byte-order mark: it converts to UTF-16 and back
// unchanged. Only such a file is kept byte for byte; any other is written anew in UTF-8
// at its first save, as designed.
bool IsUtf8(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    if (bytes.empty()) {
        return true;
    }
    const int n = static_cast<int>(bytes.size());
    std::u16string wide(bytes.size(), u'\0');
    const int units = plat::MultiByteToWideChar(plat::kCpUtf8, bytes.data(), n, wide.data(), n);
    if (units <= 0) {
        return false;
    }
    std::string back(bytes.size(), '\0');
    const int length = plat::WideCharToMultiByte(plat::kCpUtf8, wide.data(), units, back.data(), n);
    return length == n && back == bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view file = input;
    std::vector<std::string_view> parts;
    for (int i = 0; i < 3; ++i) {
        const std::size_t nul = file.rfind('\0');
        if (nul == std::string_view::npos) {
            break;
        }
        parts.insert(parts.begin(), file.substr(nul + 1));
        file = file.substr(0, nul);
    }

    const Profile before = Profile::Parse(file);
    if (IsUtf8(file)) {
        FUZZ_REQUIRE(before.Serialize() == file);
    }
    if (parts.size() < 3) {
        return 0;
    }
    const std::u16string section = Wide(parts[0]);
    const std::u16string key = Wide(parts[1]);
    const std::u16string value = Wide(parts[2]);
    // A name holding U+FFFD can meet a line of a UTF-16 file whose unpaired surrogates
    // became U+FFFD when the file was written anew in UTF-8, the one form it is written in.
    if (section.find(u'\uFFFD') != std::u16string::npos ||
        key.find(u'\uFFFD') != std::u16string::npos) {
        return 0;
    }

    Profile edited = Profile::Parse(file);
    if (!edited.SetString(section, key, value)) {
        FUZZ_REQUIRE(edited.Serialize() == before.Serialize());
        return 0;
    }
    std::u16string got;
    FUZZ_REQUIRE(edited.Get(section, key, got) && got == value);
    const Profile reread = Profile::Parse(edited.Serialize());
    got.clear();
    FUZZ_REQUIRE(reread.Get(section, key, got) && got == value);

    for (const auto& [s, k] : KeysOf(file)) {
        if (SameName(s, section) && SameName(k, key)) {
            continue;
        }
        std::u16string was;
        std::u16string is;
        FUZZ_REQUIRE(before.Get(s, k, was) == reread.Get(s, k, is));
        FUZZ_REQUIRE(was == is);
    }
    return 0;
}
