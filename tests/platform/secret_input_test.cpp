// A password read from a pseudo-terminal without echo (the echo back on after), and one
// line from a pipe.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/secret_input.h"

namespace {

// Runs ReadSecretLine in a child whose standard input (and error) is fd; the child exits 0
// when it read expected and its terminal echoes again afterwards.
pid_t ReadInChild(int fd, const std::string& expected, bool expectRead) {
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, STDIN_FILENO);
        dup2(fd, STDERR_FILENO);
        std::string secret;
        bool ok = plat::ReadSecretLine("Password: ", secret);
        termios now{};
        bool echo = tcgetattr(STDIN_FILENO, &now) != 0 || (now.c_lflag & ECHO) != 0;
        _exit(ok == expectRead && (!ok || secret == expected) && echo ? 0 : 1);
    }
    return pid;
}

int ExitCode(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the terminal shows within waitMs, or up to until.
std::string ReadAvailable(int fd, int waitMs, const std::string& until = "") {
    std::string text;
    char buffer[256];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, waitMs) > 0) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        if (!until.empty() && text.find(until) != std::string::npos) {
            break;
        }
    }
    return text;
}

TEST(SecretInput, TerminalDoesNotEcho) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    pid_t pid = ReadInChild(slave, "s3cret word", true);
    ASSERT_GT(pid, 0);
    std::string shown = ReadAvailable(master, 5000, "Password: ");  // shown once echo is off
    ASSERT_NE(shown.find("Password: "), std::string::npos);
    ASSERT_EQ(write(master, "s3cret word\n", 12), 12);
    EXPECT_EQ(ExitCode(pid), 0);
    shown += ReadAvailable(master, 200);
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    close(slave);
    close(master);
}

TEST(SecretInput, OneLineFromAPipe) {
    struct Case {
        std::string input;
        std::string expected;
        bool read;
    } cases[] = {
        {"from pipe\nsecond line\n", "from pipe", true},
        {"crlf\r\n", "crlf", true},
        {"no line end", "no line end", true},
        {"\n", "", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], c.input.data(), c.input.size()),
                  static_cast<ssize_t>(c.input.size()));
        close(fds[1]);
        pid_t pid = ReadInChild(fds[0], c.expected, c.read);
        close(fds[0]);
        EXPECT_EQ(ExitCode(pid), 0) << c.input;
    }
}

}  // namespace
