#include "iplookup/http_client.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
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
// white space and a sign are taken, base 16 also takes "0x", parsing stops at the first
// other character, and a value out of range becomes LONG_MAX or LONG_MIN.
std::int32_t ParseLong(const char* s, int base) {
    while (IsSpace(*s)) {
        ++s;
    }
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && DigitValue(s[2], 16) >= 0) {
        s += 2;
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
    auto put = [this](const char* text) {
        request.append(text, static_cast<std::int32_t>(std::strlen(text)));
    };
    request.clear();
    put("GET ");
    put(path != nullptr ? path : "");
    put(" HTTP/1.1\r\n");
    put("Host: ");
    put(host != nullptr ? host : "");
    if (port != defaultPort) {
        char digits[16] = {};
        std::to_chars(digits, digits + sizeof digits - 1, port);
        put(":");
        put(digits);
    }
    put("\r\n");
    put("Accept: */*\r\n");
    put("User-Agent: Zembra/1.04 (compatible; MSIE 8.00; Firefox 3.6; U; Windows)\r\n");
    put("Connection: close\r\n");
    put("\r\n");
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
            readFraming();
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

void HttpClient::readFraming() {
    headComplete = true;
    bodyComplete = false;
    bodyReceived = 0;
    contentLength = 0;
    chunkSize = 0;
    chunkConsumed = 0;
    chunked = false;
    char value[kMaxFieldValue + 1] = {};
    if (headerValue(kFieldContentLength, value) > 0) {
        // Content-Length decides; the transfer coding is then not looked at.
        contentLength = ParseLong(value, 10);
        return;
    }
    std::memset(value, 0, sizeof value);
    const int size = headerValue(kFieldTransferEncoding, value);
    chunked = size > 0 && EqualsIgnoringAsciiCase(
                              std::string_view(value, static_cast<std::size_t>(size)), kChunked);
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
    char line[kMaxChunkLine + 1] = {};
    chunkLine.seek(0);
    chunkLine.read(line, kMaxChunkLine);
    const std::int32_t size = ParseLong(line, 16);
    if (size == INT32_MAX || size < 0) {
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
