/*
 * Turns a number of milliseconds into a point on the steady clock and back, so setting the wall
 * clock does not move a deadline.
 */
#include "deadline.h"

#include <climits>

namespace plat {

Deadline DeadlineIn(int milliseconds) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

int MillisecondsLeft(Deadline deadline) {
    if (deadline == Deadline::max()) {
        return -1;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return 0;
    }
    // Capped to fit an int: 30 days are 2592000000 ms, above 2147483647.
    return left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count());
}

}  // namespace plat
