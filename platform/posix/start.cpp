/*
 * Start-up helpers for arguments, environment, heap and UTF-8 output.
 */
#include "platform/start.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "utf8.h"

namespace plat {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // argc may be 0, and argv + 1 would then lie past the end.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to the caller.
    return value ? value : "";
}

void UseOneHeap() {
#ifdef M_ARENA_MAX
    // All threads then share one malloc arena, trading contention for memory.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void UseParentConsole() {}

void WriteStandardOutput(std::u16string_view text) {
    const std::string bytes = ToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

}  // namespace plat
