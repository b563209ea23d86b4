// Waiting for a socket until a deadline, for the backends.
#pragma once

#include "platform/socket.h"

namespace plat {

// What a wait may take before the deadline, rounded up so it never wakes just before it;
// -1 for a deadline that never comes, 0 once it has passed.
int MillisecondsLeft(Deadline deadline);

}  // namespace plat
