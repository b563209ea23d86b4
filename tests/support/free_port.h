// Loopback ports for the tests' own servers.
#pragma once

#include <cstdint>

// A loopback port that nobody listens on, so a connection to it is refused.
std::uint16_t RefusingPort();
