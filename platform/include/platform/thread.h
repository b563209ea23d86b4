// Detached worker threads: one per job, never joined, never cancelled.
#pragma once

namespace plat {

using ThreadProc = void (*)(void* param);

// Starts proc(param) on a new detached thread. Returns false when no thread could be
// started; the caller then still owns param.
bool BeginThread(ThreadProc proc, void* param);

}  // namespace plat
