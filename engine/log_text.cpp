#include "log_text.h"

std::u16string FillText(std::u16string_view body, const std::u16string* values, std::size_t count) {
    std::u16string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == u'%' && i + 1 < body.size() && body[i + 1] >= u'1' && body[i + 1] <= u'9') {
            const std::size_t n = static_cast<std::size_t>(body[i + 1] - u'1');
            if (n < count) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += body[i];
    }
    return out;
}
