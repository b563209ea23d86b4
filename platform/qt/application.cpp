#include "application.h"

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>

#include "platform/thread.h"

namespace plat::qtui {

namespace {

struct FontStart {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

void LoadFontConfiguration(void* param) {
    auto* start = static_cast<FontStart*>(param);
    // Qt's own first use of fontconfig then finds the configuration in place.
    FcInit();
    const std::lock_guard lock(start->mutex);
    start->finished = true;
    start->done.notify_one();
}

}  // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    FontStart start;
    const bool started = BeginThread(&LoadFontConfiguration, &start);
    auto app = std::make_unique<QApplication>(argc, argv);
    if (started) {
        // The thread uses `start` until it says it is done.
        std::unique_lock lock(start.mutex);
        start.done.wait(lock, [&start] { return start.finished; });
    }
    return app;
}

}  // namespace plat::qtui
