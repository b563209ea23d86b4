#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "platform/secret_input.h"

namespace plat {

namespace {

// Reads bytes up to the line end; false when nothing at all came.
bool ReadLine(std::string& line) {
    line.clear();
    bool any = false;
    char c = 0;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return any;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

}  // namespace

bool ReadSecretLine(const char* prompt, std::string& secret) {
    termios saved{};
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved) != 0) {
        return ReadLine(secret);
    }
    // The echo goes off before the prompt shows, so nothing typed after it is echoed.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    bool ok = ReadLine(secret);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return ok;
}

}  // namespace plat
