// The pages the benchmarks work on: a status page of exactly the largest size the query
// accepts, with the address near its end, in the forms the decoder and the pattern see.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kPageSize = 204800;
inline constexpr char16_t kFormat[] = u"您的IP地址是：[*]";
inline constexpr char16_t kAddress[] = u"203.0.113.7";

enum class PageEnd {
    Address,    // the default format finds kAddress near the end
    NoAddress,  // nothing on the page matches the format
    NearMisses  // no match, but the page is full of prefixes that break off late
};

// kPageSize characters of text.
std::u16string WidePage(PageEnd end);
// kPageSize bytes of UTF-8, of the ANSI code page, or of UTF-16 after its byte-order mark.
std::string Utf8Page();
std::string AnsiPage();
std::string Utf16Page();

// A whole HTTP response carrying body with its length.
std::string ContentLengthResponse(const std::string& body);
// Whole HTTP responses carrying Utf8Page().
std::string ContentLengthResponse();
std::string ChunkedResponse();
