#include "outage.h"

#include <climits>
#include <cstdio>

#include "platform/local_time.h"

bool Outage::Failed(std::time_t t, std::u16string_view reason, int alertAfter) {
    if (count_ == 0) {
        since_ = t;
    }
    // A run of months at the shortest interval stays below this; held there all the same.
    if (count_ < INT_MAX) {
        ++count_;
    }
    last_ = t;
    reason_ = reason;
    if (told_ || alertAfter <= 0 || count_ < alertAfter) {
        return false;
    }
    told_ = true;
    return true;
}

std::u16string MinuteText(std::time_t t) {
    std::tm local{};
    plat::LocalTime(t, local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}
