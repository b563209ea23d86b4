#include "iplookup/http_client.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "textcodec/ascii_case.h"

namespace {

constexpr char kHeadEnd[] = "\r\n\r\n";
constexpr char kFieldContentLength[] = "Content-Length";
constexpr char kFieldTransferEncoding[] = "Transfer-Encoding";
constexpr char kChunked[] = "chunked";
constexpr int kMaxFieldName = 255;
constexpr int kMaxFieldValue = 255;
constexpr std::int32_t kMaxChunkLine = 100;
constexpr std::size_t npos = std::string_view::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int DigitValue(char c, int base) {
    int v = 99;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    }
    return v < base ? v : -1;
}

// strtol on a NUL-terminated text with the 32-bit long of the original platform: leading
// white space and a sign are taken, parsing stops at the first other character, and a value out of
// range becomes LONG_MAX or LONG_MIN.
std::int32_t ParseLong(const char* s, int base) {
    while (IsSpace(*s)) {
        ++s;
    }
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    long long value = 0;
    for (int d; (d = DigitValue(*s, base)) >= 0; ++s) {
        value = value * base + d;
        if (value > static_cast<long long>(INT32_MAX) + 1) {
            value = static_cast<long long>(INT32_MAX) + 1;  // saturated; only the sign matters now
        }
    }
    if (negative) {
        value = -value;
    }
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The size of a chunk-size line ending in its LF: one or more hexadecimal digits, then
// optional extensions after a ";", then CR LF (or a bare LF). -1 for anything else, a
// line without a digit above all (read as 0 it would end the body early), and for a size
// of 2147483647 or more.
std::int32_t ChunkSize(std::string_view line) {
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    std::size_t digits = 0;
    long long value = 0;
    for (int d; digits < line.size() && (d = DigitValue(line[digits], 16)) >= 0; ++digits) {
        value = std::min<long long>(value * 16 + d, INT32_MAX);
    }
    if (digits == 0 || value == INT32_MAX) {
        return -1;
    }
    const std::string_view rest = TrimBlanks(line.substr(digits));
    if (!rest.empty() && rest.front() != ';') {
        return -1;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

HttpClient::HttpClient()
    : request(INT32_MAX, 1024), head(INT32_MAX, 1024), chunkLine(kMaxChunkLine, 20) {}

HttpClient::~HttpClient() {
    reset();
}

bool HttpClient::closeSocket() {
    // An attached stream without a connection of ours ends here all the same.
    if (!connected && !net_.isOpen()) {
        return false;
    }
    net_.close();
    connected = false;
    stream_ = nullptr;
    return true;
}

bool HttpClient::reset() {
    if (!closeSocket()) {
        return false;
    }
    connected = false;
    headComplete = false;
    bodyComplete = false;
    contentLength = 0;
    bodyReceived = 0;
    chunkSize = 0;
    chunked = false;
    chunkConsumed = 0;
    chunkState = 0;
    request.clear();
    head.clear();
    return true;
}

bool HttpClient::connect(const char* host, std::uint16_t port_) {
    if (host == nullptr) {
        connectError = plat::NetError::kNameNotFound;
        return false;
    }
    if (connected && !reset()) {
        return false;
    }
    port = port_;
    net_.setDeadline(deadline);
    connectError = net_.open(host, port_, family);
    if (connectError != plat::NetError::kNone) {
        return false;
    }
    attach(net_);
    return true;
}

bool HttpClient::startTls(const char* host, plat::TlsError* error) {
    if (!connected || !net_.isOpen()) {
        *error = plat::TlsError::kHandshake;
        return false;
    }
    return net_.startTls(host, error);
}

void HttpClient::attach(plat::ByteStream& stream) {
    stream_ = &stream;
    connected = true;
}

bool HttpClient::sendRequest() {
    return connected && request.length > 0 &&
           stream_->send(reinterpret_cast<const char*>(request.data.get()), request.length) ==
               request.length;
}

const char* HttpClient::buildRequest(const char* path, const char* host, std::int32_t* size) {
    return buildRequest(path, host, HttpRequest{}, size);
}

const char* HttpClient::buildRequest(const char* path, const char* host, const HttpRequest& asked,
                                     std::int32_t* size) {
    auto put = [this](std::string_view text) {
        request.append(text.data(), static_cast<std::int32_t>(text.size()));
    };
    auto line = [&put](std::string_view text) {
        put(text);
        put("\r\n");
    };
    auto asks = [&asked](std::string_view name) {
        return std::any_of(asked.headers.begin(), asked.headers.end(),
                           [name](const std::string& h) { return IsHeaderNamed(h, name); });
    };
    request.clear();
    if (!std::all_of(asked.headers.begin(), asked.headers.end(),
                     [](const std::string& h) { return IsUsableHeaderLine(h); })) {
        return nullptr;
    }
    put(MethodName(asked.method));
    put(" ");
    put(path != nullptr ? path : "");
    line(" HTTP/1.1");
    put("Host: ");
    put(host != nullptr ? host : "");
    if (port != defaultPort) {
        char digits[16] = {};
        std::to_chars(digits, digits + sizeof digits - 1, port);
        put(":");
        put(digits);
    }
    line("");
    if (!asks("Accept")) {
        line("Accept: */*");
    }
    if (!asks("User-Agent")) {
        line("User-Agent: Zembra/1.04 (compatible; MSIE 8.00; Firefox 3.6; U; Windows)");
    }
    for (const std::string& header : asked.headers) {
        line(header);
    }
    if (asked.method != HttpMethod::Get || !asked.body.empty()) {
        put("Content-Length: ");
        line(std::to_string(asked.body.size()));
    }
    line("Connection: close");
    line("");
    put(asked.body);
    if (size != nullptr) {
        *size = request.length;
    }
    return reinterpret_cast<const char*>(request.data.get());
}

bool HttpClient::receiveHead() {
    if (!connected || headComplete || stream_ == nullptr) {
        return false;
    }
    // A look at what has come, then a receive of exactly the head's part of it: two calls
    // for a head that arrives in one piece, and the body stays in the stream.
    char block[kMaxHead];
    while (head.length < kMaxHead) {
        const int seen = stream_->peek(block, kMaxHead - head.length);
        if (seen < 0) {
            closeSocket();
            return false;
        }
        if (seen == 0) {
            return false;
        }
        const int got = stream_->receive(block, headPart(block, seen));
        if (got < 0) {
            closeSocket();
            return false;
        }
        if (got == 0) {
            return false;
        }
        head.append(block, got);
        char last[4] = {};
        head.seek(head.length - 4);
        if (head.read(last, 4) == 4 && std::memcmp(last, kHeadEnd, 4) == 0) {
            if (!readFraming()) {
                // A head whose framing cannot be trusted is no head.
                headComplete = false;
                closeSocket();
                return false;
            }
            return true;
        }
    }
    return false;
}

std::int32_t HttpClient::headPart(const char* seen, std::int32_t n) const {
    // The empty line may begin in the last three bytes already taken.
    char window[3 + kMaxHead];
    const std::int32_t kept = std::min<std::int32_t>(3, head.length);
    if (kept > 0) {
        std::memcpy(window, head.data.get() + head.length - kept, static_cast<std::size_t>(kept));
    }
    std::memcpy(window + kept, seen, static_cast<std::size_t>(n));
    const char* end = window + kept + n;
    const char* found = std::search(static_cast<const char*>(window), end, kHeadEnd, kHeadEnd + 4);
    return found == end ? n : static_cast<std::int32_t>(found + 4 - window) - kept;
}

bool HttpClient::readFraming() {
    headComplete = true;
    bodyComplete = false;
    bodyReceived = 0;
    contentLength = 0;
    chunkSize = 0;
    chunkConsumed = 0;
    chunked = false;
    char value[kMaxFieldValue + 1] = {};
    const int size = headerValue(kFieldTransferEncoding, value);
    if (size >= 0) {
        // A transfer coding overrides any Content-Length: a body framed both ways is
        // read by its coding, so the chunk framing never becomes page text. A coding
        // other than chunked runs to the close.
        chunked = EqualsIgnoringAsciiCase(std::string_view(value, static_cast<std::size_t>(size)),
                                          kChunked);
        return true;
    }
    return readContentLength();
}

bool HttpClient::readContentLength() {
    // Every Content-Length field of the head must be all digits and say the same, or where
    // the body ends is anybody's guess. An empty one counts as none.
    const std::string_view all(reinterpret_cast<const char*>(head.data.get()),
                               static_cast<std::size_t>(head.length));
    const std::string key = std::string("\r\n") + kFieldContentLength + ": ";
    std::optional<std::int32_t> length;
    std::size_t from = 0;
    for (std::size_t at; (at = FindIgnoringAsciiCase(all.substr(from), key)) != npos;) {
        from += at + key.size();
        std::string_view digits = all.substr(from, all.find("\r\n", from) - from);
        digits = TrimBlanks(digits);
        if (digits.empty()) {
            continue;
        }
        if (digits.find_first_not_of("0123456789") != npos) {
            return false;
        }
        const std::int32_t value = ParseLong(std::string(digits).c_str(), 10);
        if (length && *length != value) {
            return false;
        }
        length = value;
    }
    contentLength = length.value_or(0);
    return true;
}

int HttpClient::statusCode() {
    if (!headComplete) {
        return -1;
    }
    char line[20] = {};
    head.seek(0);
    head.read(line, sizeof line);
    const char code[4] = {line[9], line[10], line[11], '\0'};
    return ParseLong(code, 10);
}

int HttpClient::headerValue(const char* name, char* destination) {
    if (name == nullptr || std::strlen(name) > kMaxFieldName) {
        return -2;
    }
    if (!headComplete || destination == nullptr) {
        return -3;
    }
    char key[kMaxFieldName + 5] = "\r\n";
    std::strcat(key, name);
    std::strcat(key, ": ");
    const char* begin = reinterpret_cast<const char*>(head.data.get());
    const char* end = begin + head.length;
    // Field names are case-insensitive.
    const std::size_t at =
        FindIgnoringAsciiCase(std::string_view(begin, static_cast<std::size_t>(head.length)), key);
    if (at == std::string_view::npos) {
        return -1;
    }
    const char* value = begin + at + std::strlen(key);
    if (value >= end) {
        return -1;
    }
    const char* lineEnd = std::search(value, end, kHeadEnd, kHeadEnd + 2);
    if (lineEnd == end || lineEnd - value > kMaxFieldValue) {
        return -1;
    }
    const auto size = static_cast<int>(lineEnd - value);
    std::memcpy(destination, value, static_cast<std::size_t>(size));
    return size;
}

int HttpClient::receiveBody(char* buffer) {
    if (!connected || !headComplete || buffer == nullptr) {
        return 0;
    }
    return chunked ? receiveChunked(buffer) : receivePlain(buffer);
}

int HttpClient::receivePlain(char* buffer) {
    const int got = stream_->receive(buffer, kBodyBlock);
    if (got <= 0) {
        // Without a length only the close ends the body; a reset or the deadline cut it
        // off somewhere. With a length, all of it must have come.
        bodyComplete = got == 0 && contentLength <= 0;
        closeSocket();
        return got;
    }
    const std::int32_t before = bodyReceived;
    bodyReceived = got > INT32_MAX - bodyReceived ? INT32_MAX : bodyReceived + got;
    if (contentLength > 0 && bodyReceived >= contentLength) {
        // All that was announced is here. What came after it is no part of the body: the
        // page must not depend on how the bytes were cut into segments.
        bodyComplete = true;
        closeSocket();
        return contentLength - before;
    }
    return got;
}

int HttpClient::receiveChunked(char* buffer) {
    for (;;) {
        const int got = stream_->receive(buffer, kBodyBlock);
        if (got <= 0) {
            closeSocket();
            return got;
        }
        // Body bytes are moved down over the framing as the walk goes, so the block is
        // decoded in place in one pass.
        std::int32_t in = 0;
        std::int32_t out = 0;
        while (in < got && connected) {
            bool isData = false;
            const std::int32_t used = decodeStep(buffer + in, got - in, &isData);
            if (used == 0) {
                // Broken coding: the socket is closed and the body stays incomplete.
                return out;
            }
            if (isData) {
                std::memmove(buffer + out, buffer + in, static_cast<std::size_t>(used));
                out += used;
            }
            in += used;
        }
        // Bytes after the last chunk are no part of the body.
        if (out > 0 || !connected) {
            return out;
        }
    }
}

std::int32_t HttpClient::decodeStep(const char* bytes, std::int32_t n, bool* isData) {
    *isData = false;
    if (n <= 0) {
        return 0;
    }
    switch (chunkState) {
        case 0:
        case 1:
            return decodeSizeLine(bytes, n);
        case 2: {
            const std::int32_t remaining = chunkSize - chunkConsumed;
            *isData = true;
            if (n < remaining) {
                chunkConsumed += n;
                return n;
            }
            chunkConsumed = chunkSize;
            chunkState = 3;
            return remaining;
        }
        case 3:
            if (bytes[0] != '\r') {
                closeSocket();
                return 0;
            }
            chunkState = 4;
            return 1;
        case 4:
            if (bytes[0] != '\n') {
                closeSocket();
                return 0;
            }
            chunkState = 1;
            if (chunkSize == 0) {
                closeSocket();  // the last chunk: the body is complete
            }
            return 1;
        default:
            closeSocket();
            return 0;
    }
}

std::int32_t HttpClient::decodeSizeLine(const char* bytes, std::int32_t n) {
    const char* lf =
        static_cast<const char*>(std::memchr(bytes, '\n', static_cast<std::size_t>(n)));
    const std::int32_t take = lf != nullptr ? static_cast<std::int32_t>(lf - bytes) + 1 : n;
    if (chunkLine.append(bytes, take) < take) {
        closeSocket();  // a size line of more than 100 bytes
        return 0;
    }
    if (lf == nullptr) {
        return take;
    }
    const std::int32_t size =
        ChunkSize(std::string_view(reinterpret_cast<const char*>(chunkLine.data.get()),
                                   static_cast<std::size_t>(chunkLine.length)));
    if (size < 0) {
        closeSocket();
        return 0;
    }
    chunkSize = size;
    chunkLine.clear();
    chunkConsumed = 0;
    chunkState = size != 0 ? 2 : 3;
    // The last chunk: every byte of the body is in, whatever follows it.
    bodyComplete = size == 0;
    return take;
}
