#include "mail.h"

#include <cstdio>

CMail::~CMail() = default;

std::u16string CMail::GetDate() {
    return FormatDate(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

std::u16string CMail::FormatDate(std::chrono::sys_seconds time) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Calendar arithmetic of the standard library: thread-safe, unlike gmtime's static
    // result, and sessions run on several mail workers at once.
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{day};
    const std::chrono::weekday weekday{day};
    const std::chrono::hh_mm_ss clock{time - day};

    char text[64];
    const int n = std::snprintf(
        text, sizeof text, "%s, %u %s %04d %02d:%02d:%02d -0000", kDays[weekday.c_encoding()],
        static_cast<unsigned>(date.day()), kMonths[static_cast<unsigned>(date.month()) - 1],
        static_cast<int>(date.year()), static_cast<int>(clock.hours().count()),
        static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
    // The date is plain ASCII, so each byte is one UTF-16 unit.
    return n > 0 ? std::u16string(text, text + n) : std::u16string();
}
