#include "iplookup/http_request.h"

#include <algorithm>

#include "textcodec/ascii_case.h"

namespace {

// The characters of a field name (RFC 9110's token).
bool IsTokenChar(char c) {
    constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kMarks.find(c) != std::string_view::npos;
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

constexpr std::string_view kClientFields[] = {"Host", "Content-Length", "Transfer-Encoding",
                                              "Connection"};

}  // namespace

const char* MethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Post:
            return "POST";
        case HttpMethod::Put:
            return "PUT";
        case HttpMethod::Patch:
            return "PATCH";
        case HttpMethod::Get:
            break;
    }
    return "GET";
}

bool IsHeaderNamed(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == ':' &&
           EqualsIgnoringAsciiCase(line.substr(0, name.size()), name);
}

bool IsUsableHeaderLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos ||
        !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                     IsTokenChar) ||
        std::any_of(line.begin(), line.end(), IsControl)) {
        return false;
    }
    return std::none_of(std::begin(kClientFields), std::end(kClientFields),
                        [line](std::string_view field) { return IsHeaderNamed(line, field); });
}
