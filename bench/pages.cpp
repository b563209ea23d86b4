#include "pages.h"

#include <algorithm>
#include <cstdio>

#include "textcodec/textcodec.h"

namespace {

// One line of filler, mixing ASCII and Chinese as a status page of an IP source does.
constexpr char16_t kLine[] = u"<p>线路状态: 正常, 节点 华东-03, latency 12 ms, 更新于 12:00</p>\n";
// Agrees with kFormat for eight characters, then has a round bracket where the format wants a
// square one.
constexpr char16_t kNearMiss[] = u"<p>您的IP地址是：(未知)</p>\n";
constexpr char16_t kHead[] = u"<html><head><title>IP</title></head><body>\n";
constexpr char16_t kTail[] = u"<p>您的IP地址是：[203.0.113.7]</p>\n</body></html>\n";
constexpr char16_t kTailNoAddress[] = u"<p>未能确定地址</p>\n</body></html>\n";

constexpr char kUtf8Line[] = "<p>线路状态: 正常, 节点 华东-03, latency 12 ms, 更新于 12:00</p>\n";
constexpr char kUtf8Head[] = "<html><head><title>IP</title></head><body>\n";
constexpr char kUtf8Tail[] = "<p>您的IP地址是：[203.0.113.7]</p>\n</body></html>\n";

// head, as many whole lines as fit, blanks, then tail: exactly size units.
template <typename String>
String Assemble(const String& head, const String& line, const String& tail, std::size_t size) {
    String page = head;
    while (page.size() + line.size() + tail.size() <= size) {
        page += line;
    }
    page.append(size - page.size() - tail.size(), ' ');
    page += tail;
    return page;
}

}  // namespace

std::u16string WidePage(PageEnd end) {
    switch (end) {
        case PageEnd::Address:
            return Assemble<std::u16string>(kHead, kLine, kTail, kPageSize);
        case PageEnd::NoAddress:
            return Assemble<std::u16string>(kHead, kLine, kTailNoAddress, kPageSize);
        case PageEnd::NearMisses:
            return Assemble<std::u16string>(kHead, kNearMiss, kTailNoAddress, kPageSize);
    }
    return {};
}

std::string Utf8Page() {
    return Assemble<std::string>(kUtf8Head, kUtf8Line, kUtf8Tail, kPageSize);
}

std::string AnsiPage() {
    // The pieces are converted before assembly, so the size is counted in bytes of the code page,
    // not in characters.
    return Assemble<std::string>(WideToAnsi(kHead), WideToAnsi(kLine), WideToAnsi(kTail),
                                 kPageSize);
}

std::string Utf16Page() {
    const std::u16string text =
        Assemble<std::u16string>(kHead, kLine, kTail, (kPageSize - 2) / sizeof(char16_t));
    std::string page = "\xFF\xFE";
    for (const char16_t c : text) {
        page += static_cast<char>(c & 0xFF);
        page += static_cast<char>(c >> 8);
    }
    return page;
}

std::string ContentLengthResponse(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string ContentLengthResponse() {
    return ContentLengthResponse(Utf8Page());
}

std::string ChunkedResponse() {
    constexpr std::size_t kChunk = 8192;
    const std::string body = Utf8Page();
    std::string response =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += kChunk) {
        // The 204800 bytes make 25 full chunks of 8192, each announced as 2000 in hexadecimal; the
        // minimum covers a shorter last one.
        const std::size_t n = std::min(kChunk, body.size() - at);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        response += size;
        response.append(body, at, n);
        response += "\r\n";
    }
    // A chunk of size 0 and an empty line end the body.
    return response + "0\r\n\r\n";
}
