// The requests to end a program without a window: SIGINT, SIGTERM and SIGHUP on Linux.
#pragma once

namespace plat {

using EndHandler = void (*)(int signal, void* context);

// Keeps the end signals from every thread started afterwards and hands each one, on a
// thread of its own, to handler. Call before the program starts threads of its own.
// False when the waiting thread could not be started.
bool OnEndSignals(EndHandler handler, void* context);

}  // namespace plat
