// The local time, safe to ask for from any thread.
#pragma once

#include <ctime>

namespace plat {

// The broken-down local time of t; false when it cannot be had (out is then all zero).
bool LocalTime(std::time_t t, std::tm& out);

}  // namespace plat
