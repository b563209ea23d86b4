// A page of the fuzzer's decoded as the query decodes it, and the address cut out of it
// with a format of the fuzzer's: the first line of the input is the format (UTF-8, with
// the typed escapes \r \t \n), the rest is the page as it came from the IP source.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "iplookup/page_text.h"
#include "iplookup/pattern.h"
#include "textcodec/textcodec.h"

namespace {

std::u16string_view UpToNul(std::u16string_view s) {
    return s.substr(0, std::min(s.find(u'\0'), s.size()));
}

// Whether prefix stands just before the address and suffix after it. The wildcard is the
// pattern's first "*" unless the text held a "*" there too, which then matched as an
// ordinary character; and characters equal to the suffix's first one that stand just
// before it are left out of the address. Both are how the search is designed.
bool Surrounds(std::u16string_view prefix, std::u16string_view suffix, std::u16string_view text,
               std::size_t first, std::size_t last) {
    if (first < prefix.size() || text.substr(first - prefix.size(), prefix.size()) != prefix) {
        return false;
    }
    std::size_t at = last + 1;
    if (suffix.empty()) {
        return at == text.size();  // without a suffix the address runs to the end
    }
    while (at < text.size() && text[at] == suffix.front() &&
           text.substr(at, suffix.size()) != suffix) {
        ++at;
    }
    return text.substr(at, suffix.size()) == suffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::u16string format = Utf8ToWide(input.substr(0, lineEnd).c_str());
    const std::string page = lineEnd < input.size() ? input.substr(lineEnd + 1) : std::string();

    const PageText text = DecodePage(page);
    FUZZ_REQUIRE(text.text.find(u'\0') == std::u16string::npos);  // the text runs to the first NUL
    FUZZ_REQUIRE(text.length >= static_cast<std::int32_t>(text.text.size()) || page.size() >= 2);

    std::u16string address;
    const Extraction found = ExtractAddress(format, text.text, address);
    const std::u16string pattern = WorkingPattern(format);
    int start = -1;
    int end = -1;
    const bool matched = ExtractByPattern(pattern, text.text, &start, &end);
    FUZZ_REQUIRE(matched == (found != Extraction::NotFound));
    if (!matched) {
        return 0;
    }
    // The address lies inside the text, between the pattern's prefix and suffix.
    const std::u16string_view searched = UpToNul(text.text);
    FUZZ_REQUIRE(0 <= start && start <= end && static_cast<std::size_t>(end) < searched.size());
    const auto first = static_cast<std::size_t>(start);
    const auto last = static_cast<std::size_t>(end);
    const std::u16string_view whole = UpToNul(pattern);
    bool surrounded = false;
    for (std::size_t star = whole.find(u'*'); !surrounded && star != std::u16string_view::npos;
         star = whole.find(u'*', star + 1)) {
        surrounded =
            Surrounds(whole.substr(0, star), whole.substr(star + 1), searched, first, last);
    }
    FUZZ_REQUIRE(surrounded);
    if (found == Extraction::Found) {
        FUZZ_REQUIRE(address == searched.substr(first, last - first + 1));
        FUZZ_REQUIRE(address.size() <= static_cast<std::size_t>(kMaxAddress));
    } else {
        FUZZ_REQUIRE(last - first + 1 > static_cast<std::size_t>(kMaxAddress));
    }
    return 0;
}
