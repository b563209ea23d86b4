/*
 * Converts a time to local calendar fields, zeroing them on failure.
 */
#include "platform/local_time.h"

namespace plat {

bool LocalTime(std::time_t t, std::tm& out) {
    if (!localtime_r(&t, &out)) {
        out = std::tm{};
        return false;
    }
    return true;
}

}  // namespace plat
