// The last lines of the log for the page: an appender that keeps 500 lines, each with its
// number, so the page's script asks only for the lines after the last one it has.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "log/logger.h"

namespace web {

class LogRing : public TavoLogger::Appender {
  public:
    static constexpr std::size_t kLines = 500;

    int write(const std::u16string& line) override;
    bool isReady() const override { return true; }
    void close() override {}

    struct Line {
        std::uint64_t number;
        std::string text;  // UTF-8, without its line end
    };
    // The kept lines numbered above after, oldest first.
    std::vector<Line> After(std::uint64_t after) const;

  private:
    mutable std::mutex mutex_;
    std::deque<Line> lines_;
    std::uint64_t next_ = 1;
};

}  // namespace web
