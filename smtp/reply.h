// The framing of server replies. A reply is one or more lines; every line but the last
// begins with three digits and "-", the last with three digits and a blank (or the three
// digits alone). Lines end with LF, usually after a CR.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The code shown when a reply carries no readable code.
inline constexpr int kNoReplyCode = 0;

// Length of the first whole reply at the front of bytes, its last line end included, or 0
// while bytes do not hold a whole reply yet.
std::size_t WholeReplyLength(std::string_view bytes);

// The code of a whole reply: the first three characters of its last line read as a
// decimal number, or kNoReplyCode when they hold none.
int ReplyCode(std::string_view reply);

// Whether a line after the first of a whole EHLO reply names the extension keyword
// (letter case is not significant).
bool OffersExtension(std::string_view reply, std::string_view keyword);

// The AUTH mechanisms that a whole EHLO reply lists.
struct AuthOffer {
    bool listed = false;  // an AUTH line was there at all
    bool login = false;
    bool plain = false;
};
AuthOffer OfferedAuth(std::string_view reply);

// A whole reply as one line for a log: its lines joined by a blank, every byte that is
// not printable ASCII shown as "?", cut after maxLength characters.
std::u16string ReplyAsLine(std::string_view reply, std::size_t maxLength);
