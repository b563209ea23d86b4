// Ending a server the tests started.
#pragma once

#include <sys/types.h>

namespace support {

// Asks the child to end (SIGTERM), waits up to five seconds, then kills it; pid becomes -1.
void StopChild(pid_t& pid);

}  // namespace support
