// One program per settings folder, with two real processes: a second start on the folder
// of a running program ends with a line that names it and exit code 3, a desktop program
// is asked to show its window, a test of the settings page runs beside it, and a lock
// left by a program that died blocks nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/free_port.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Program() {
    const char* dir = std::getenv("ZEMBRA_BIN_DIR");
    return std::string(dir ? dir : ".") + "/zembra";
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int code = -1;
    std::string err;
};

class OneProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zembra-one-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ / "folder";
        fs::create_directories(folder_);
        // Checks fail at once (nobody listens), the command test runs a harmless command.
        std::ofstream(folder_ / "settings.ini")
            << "[SETTING]\nstrIPSource=http://127.0.0.1:" << RefusingPort()
            << "/ip.asp\nstrExec=true\n";
    }
    void TearDown() override {
        for (pid_t& pid : running_)
            support::StopChild(pid);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A program that runs until the test ends it; the desktop one offscreen.
    pid_t Begin(const std::vector<std::string>& args, const fs::path& folder) {
        support::ChildSpec spec;
        spec.argv = {Program(), "--dir", folder.string()};
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        spec.outFile = (root_ / ("run" + std::to_string(running_.size()))).string();
        spec.errFile = spec.outFile;
        spec.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ZEMBRA_DIR"};
        spec.set = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (root_ / "config").string()};
        const pid_t pid = support::StartChild(spec);
        running_.push_back(pid);
        return pid;
    }
    // Waits until the running program holds the folder's lock (it has written its pid).
    bool Holds(pid_t pid, const fs::path& folder) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            if (Read(folder / "zembra.lock").rfind(std::to_string(pid) + " ", 0) == 0)
                return true;
            usleep(20000);
        }
        return false;
    }
    // A start that ends by itself.
    Outcome Run(const std::vector<std::string>& args, const fs::path& folder) {
        support::ChildSpec spec;
        spec.argv = {Program(), "--dir", folder.string()};
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        spec.outFile = (root_ / "out").string();
        spec.errFile = (root_ / "err").string();
        spec.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ZEMBRA_DIR"};
        spec.set = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (root_ / "config").string()};
        pid_t pid = support::StartChild(spec);
        const int status = support::WaitChild(pid, 60s);
        Outcome outcome;
        if (status != -1 && WIFEXITED(status))
            outcome.code = WEXITSTATUS(status);
        outcome.err = Read(root_ / "err");
        return outcome;
    }
    std::string Where(pid_t pid, const char* mode) {
        std::string where =
            "zembra: already running on " + folder_.string() + " (process " + std::to_string(pid);
        return mode ? where + ", " + mode + ")" : where + ")";
    }

    fs::path root_;
    fs::path folder_;
    std::vector<pid_t> running_;
};

TEST_F(OneProgram, SecondStartsBesideAHeadlessProgramAreRefusedATestRunsBeside) {
    const pid_t first = Begin({"--headless"}, folder_);
    ASSERT_TRUE(Holds(first, folder_));
    struct Case {
        std::vector<std::string> args;
        std::string line;  // empty: the start runs
        int code;
    };
    const Case cases[] = {
        {{"--headless"}, Where(first, "headless") + "\n", 3},
        {{"--headless", "--once"},
         Where(first, "headless") + "; --once does not run beside it\n",
         3},
        {{}, Where(first, "headless") + "\n", 3},  // the desktop too
        {{"--headless", "--test", "command"}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "desktop" : c.args.back());
        const Outcome outcome = Run(c.args, folder_);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.err, c.line);
    }
    // The first one went on all along; on another folder a second program runs.
    EXPECT_EQ(kill(first, 0), 0);
    const fs::path other = root_ / "other";
    fs::create_directories(other);
    fs::copy_file(folder_ / "settings.ini", other / "settings.ini");
    const Outcome once = Run({"--headless", "--once"}, other);
    EXPECT_EQ(once.code, 1) << "the check fails, nothing refused it";
    EXPECT_EQ(once.err, "");
}

#ifdef ZEMBRA_WITH_QT
TEST_F(OneProgram, ASecondStartShowsTheDesktopProgramsWindow) {
    const pid_t first = Begin({"hide"}, folder_);
    ASSERT_TRUE(Holds(first, folder_));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--headless"}}) {
        SCOPED_TRACE(args.empty() ? "desktop" : "headless");
        const Outcome outcome = Run(args, folder_);
        EXPECT_EQ(outcome.code, 3);
        EXPECT_EQ(outcome.err, Where(first, nullptr) + "; its window is shown\n");
    }
    const Outcome once = Run({"--headless", "--once"}, folder_);
    EXPECT_EQ(once.code, 3);
    EXPECT_EQ(once.err, Where(first, nullptr) + "; --once does not run beside it\n");
    EXPECT_EQ(kill(first, 0), 0);
}
#else
// Built without the desktop there is no window to show: a desktop start says so and
// leaves the folder to the headless program.
TEST_F(OneProgram, WithoutTheDesktopADesktopStartSaysSo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"hide"}}) {
        SCOPED_TRACE(args.empty() ? "desktop" : "hide");
        const Outcome outcome = Run(args, folder_);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(outcome.err, "zembra: built without the desktop; run zembra --headless\n");
    }
    const pid_t next = Begin({"--headless"}, folder_);
    EXPECT_TRUE(Holds(next, folder_));
}
#endif

TEST_F(OneProgram, ALockLeftByAProgramThatDiedBlocksNothing) {
    pid_t first = Begin({"--headless"}, folder_);
    ASSERT_TRUE(Holds(first, folder_));
    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);
    running_.clear();
    // Its record is still in the file; the lock went with the process.
    EXPECT_EQ(Read(folder_ / "zembra.lock"), std::to_string(first) + " headless\n");
    const Outcome once = Run({"--headless", "--once"}, folder_);
    EXPECT_EQ(once.code, 1) << "the check fails, nothing refused it";
    EXPECT_EQ(once.err, "");
    // A longer record left behind is replaced whole, not only written over at its start.
    std::ofstream(folder_ / "zembra.lock") << "4000000000 a-mode-of-long-ago\n";
    const pid_t next = Begin({"--headless"}, folder_);
    EXPECT_TRUE(Holds(next, folder_));
    const std::string record = std::to_string(next) + " headless\n";
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (Read(folder_ / "zembra.lock") != record && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(Read(folder_ / "zembra.lock"), record);
}

}  // namespace
