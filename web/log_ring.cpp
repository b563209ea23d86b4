/*
 * Keeps the latest log lines in memory as numbered UTF-8 text, so that a reader can ask for those
 * after a number it has seen.
 */
#include "web/log_ring.h"

#include "platform/codepage.h"

namespace web {

int LogRing::write(const std::u16string& line) {
    std::u16string text = line;
    // Trailing line ends go, since LogBox adds its own.
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) {
        text.pop_back();
    }
    std::string utf8 = plat::ToCodePage(plat::kCpUtf8, text);
    std::lock_guard lock(mutex_);
    lines_.push_back(Line{next_++, std::move(utf8)});
    // Numbers go on rising when old lines drop out.
    if (lines_.size() > kLines) {
        lines_.pop_front();
    }
    return 0;
}

std::vector<LogRing::Line> LogRing::After(std::uint64_t after) const {
    std::lock_guard lock(mutex_);
    std::vector<Line> out;
    for (const Line& line : lines_) {
        if (line.number > after) {
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace web
