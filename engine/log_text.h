// A log line as one whole text: its body with numbered placeholders %1 to %9, and the
// ending it was designed with beside it (the lines end in "\r\n", "\n" or "\r\n\n").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "log/logger.h"

struct LogText {
    std::u16string_view body;
    std::u16string_view end;
};

// The body with each %N replaced by values[N - 1], in one pass: a value that itself holds
// "%1" is taken as it stands. A % not followed by a digit naming a value stays as it is.
std::u16string FillText(std::u16string_view body, const std::u16string* values, std::size_t count);

namespace log_text_detail {
inline std::u16string Piece(std::u16string_view text) {
    return std::u16string(text);
}
inline std::u16string Piece(const char16_t* text) {
    return text;
}
inline std::u16string Piece(long long value) {
    TavoLogger::LogStream stream;
    stream << value;
    return stream.str();
}
inline std::u16string Piece(int value) {
    return Piece(static_cast<long long>(value));
}
}  // namespace log_text_detail

// One log line: the whole text filled with the values in order, then its ending.
template <class... Values>
void LogLine(const LogText& text, const Values&... values) {
    if constexpr (sizeof...(Values) == 0) {
        LogMessage(text.body, text.end);
    } else {
        const std::u16string pieces[] = {log_text_detail::Piece(values)...};
        LogMessage(FillText(text.body, pieces, sizeof...(Values)), text.end);
    }
}
