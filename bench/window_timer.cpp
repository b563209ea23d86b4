// Starts a program on the X display and reports how long it took from its start until its
// first window was mapped, and its resident memory a given time after its start: the
// desktop's start-up as a user sees it. Prints "MAPPED_MS RSS_KIB"; ends the program.
//   window_timer SECONDS PROGRAM [ARGUMENTS...]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Waits for the first top-level window that is mapped (menus and tips set
// override-redirect and do not count); false after the deadline or when the program ends.
bool WaitForMappedWindow(xcb_connection_t* x, pid_t pid, Clock::time_point deadline) {
    pollfd p{xcb_get_file_descriptor(x), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect) {
                return true;
            }
        }
        if (xcb_connection_has_error(x) || waitpid(pid, nullptr, WNOHANG) == pid) {
            return false;
        }
        poll(&p, 1, 50);
    }
    return false;
}

void End(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: window_timer SECONDS PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const auto settle = std::chrono::duration<double>(std::strtod(argv[1], nullptr));
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fputs("window_timer: no X display\n", stderr);
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));  // the mask is set

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    if (!WaitForMappedWindow(x, pid, start + std::chrono::seconds(30))) {
        std::fprintf(stderr, "window_timer: %s mapped no window\n", argv[2]);
        End(pid);
        return 1;
    }
    const double mapped = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(settle));
    const long rss = ResidentKiB(pid);
    End(pid);
    xcb_disconnect(x);
    std::printf("%.1f %ld\n", mapped, rss);
    return rss < 0 ? 1 : 0;
}
