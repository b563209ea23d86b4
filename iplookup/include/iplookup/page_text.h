// The page as text: the bytes of the IP source page decoded for the pattern search.
#pragma once

#include <cstdint>
#include <string>

struct PageText {
    // Runs to the first NUL of the page.
    std::u16string text;
    // The length the emptiness test counts: for a UTF-16 page every unit after the mark,
    // although the text searched stops at its first NUL.
    std::int32_t length = 0;
};

// A UTF-16 (little-endian) mark, a UTF-8 mark, well-formed UTF-8, or else the ANSI code
// page. Each narrow conversion stops at the first zero byte.
PageText DecodePage(const std::string& body);
