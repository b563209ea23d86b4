#include "reply.h"

#include <cstdio>
#include <string>

#include <textcodec/ascii_case.h>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A line that announces more lines of the same reply.
bool IsContinuation(std::string_view line) {
    return line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
           line[3] == '-';
}

// Reply bytes are compared as the program compares its ASCII names.
bool SameWord(std::string_view a, std::string_view b) {
    return EqualsIgnoringAsciiCase(std::u16string(a.begin(), a.end()),
                                   std::u16string(b.begin(), b.end()));
}

// Each line of text with its line end, in order.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (!visit(text.substr(start, next - start), end != std::string_view::npos)) {
            return;
        }
        start = next;
    }
}

}  // namespace

std::size_t WholeReplyLength(std::string_view bytes) {
    std::size_t length = 0;
    bool whole = false;
    ForEachLine(bytes, [&](std::string_view line, bool ended) {
        if (!ended) {
            return false;
        }
        length += line.size();
        whole = !IsContinuation(line);
        return !whole;
    });
    return whole ? length : 0;
}

int ReplyCode(std::string_view reply) {
    std::string_view last;
    ForEachLine(reply, [&](std::string_view line, bool) {
        last = line;
        return true;
    });
    // Read as "%d" reads it, from at most the first three characters.
    char head[4] = {};
    last.copy(head, 3);
    int code = kNoReplyCode;
    if (std::sscanf(head, "%d", &code) != 1) {
        code = kNoReplyCode;
    }
    return code;
}

bool OffersExtension(std::string_view reply, std::string_view keyword) {
    bool found = false;
    bool first = true;
    ForEachLine(reply, [&](std::string_view line, bool) {
        if (!first && line.size() > 4) {
            std::string_view text = line.substr(4);
            const std::size_t end = text.find_first_of(" \r\n");
            found = SameWord(text.substr(0, end), keyword);
        }
        first = false;
        return !found;
    });
    return found;
}

AuthOffer OfferedAuth(std::string_view reply) {
    AuthOffer offer;
    bool first = true;
    ForEachLine(reply, [&](std::string_view line, bool) {
        if (first || line.size() <= 4) {
            first = false;
            return true;
        }
        std::string_view text = line.substr(4);
        text = text.substr(0, text.find_first_of("\r\n"));
        // "AUTH LOGIN PLAIN", or the older "AUTH=LOGIN PLAIN" some servers still send.
        const std::size_t end = text.find_first_of(" =");
        if (!SameWord(text.substr(0, end), "AUTH")) {
            return true;
        }
        offer.listed = true;
        std::size_t at = end;
        while (at != std::string_view::npos && at < text.size()) {
            const std::size_t start = text.find_first_not_of(" =", at);
            if (start == std::string_view::npos) {
                break;
            }
            at = text.find_first_of(" =", start);
            const std::string_view word = text.substr(start, at - start);
            offer.login = offer.login || SameWord(word, "LOGIN");
            offer.plain = offer.plain || SameWord(word, "PLAIN");
        }
        return true;
    });
    return offer;
}

std::u16string ReplyAsLine(std::string_view reply, std::size_t maxLength) {
    std::u16string line;
    bool gap = false;
    for (char c : reply) {
        if (line.size() >= maxLength) {
            break;
        }
        if (c == '\r' || c == '\n') {
            gap = !line.empty();
            continue;
        }
        if (gap) {
            line += u' ';
            gap = false;
            if (line.size() >= maxLength) {
                break;
            }
        }
        const bool printable = c >= 0x20 && c < 0x7F;
        line += printable ? static_cast<char16_t>(c) : u'?';
    }
    return line;
}
