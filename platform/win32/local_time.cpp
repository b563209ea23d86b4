/*
 * Breaks a time into local calendar fields, zeroed on failure.
 */
#include "platform/local_time.h"

namespace plat {

bool LocalTime(std::time_t t, std::tm& out) {
    if (localtime_s(&out, &t) != 0) {
        out = std::tm{};
        return false;
    }
    return true;
}

}  // namespace plat
