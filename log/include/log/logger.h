// The log: one front end, theLogger, used by every thread; each line is stamped with the
// local time and handed to the appenders.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace TavoLogger {

// The text of the line being built: wide strings and decimal integers.
class LogStream {
  public:
    LogStream& operator<<(std::u16string_view text);
    LogStream& operator<<(const char16_t* text);
    LogStream& operator<<(const std::u16string& text) { return *this << std::u16string_view(text); }
    LogStream& operator<<(char16_t c);
    LogStream& operator<<(long long value);
    LogStream& operator<<(unsigned long long value);
    LogStream& operator<<(int value) { return *this << static_cast<long long>(value); }
    LogStream& operator<<(long value) { return *this << static_cast<long long>(value); }
    LogStream& operator<<(unsigned value) {
        return *this << static_cast<unsigned long long>(value);
    }
    LogStream& operator<<(unsigned long value) {
        return *this << static_cast<unsigned long long>(value);
    }

    const std::u16string& str() const { return text_; }
    void clear() { text_.clear(); }

  private:
    std::u16string text_;
};

class Appender {
  public:
    virtual ~Appender() = default;
    // One finished line, valid for the call. The result is ignored.
    virtual int write(const std::u16string& line) = 0;
    virtual bool isReady() const = 0;
    // Called by Logger::shutdown just before the appender is deleted.
    virtual void close() = 0;
};

class Logger {
  public:
    Logger() = default;
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    bool init(const char16_t* format);
    // Takes the line lock (once initialised), sets the level and returns the stream.
    LogStream& begin(int level);
    // Writes the line when its level is at most maxLevel, then starts a fresh one.
    // Called with the lock held.
    void commit();
    // commit, then releases the line lock.
    void end();
    // The lock alone, for callers that commit themselves.
    void lock();
    void unlock();

    Appender* addWindowAppender(plat::HWND hwnd);
    // Takes ownership; used by the headless program and by tests.
    Appender* addAppender(std::unique_ptr<Appender> appender);
    bool shutdown();

    int maxLevel() const { return maxLevel_; }

  private:
    void writeLine(const std::u16string& text);

    std::u16string timeFormat_;
    int maxLevel_ = 0;
    int level_ = 0;
    LogStream stream_;
    std::vector<std::unique_ptr<Appender>> appenders_;
    bool lockingEnabled_ = false;
    bool initialized_ = false;
    std::recursive_mutex lineLock_;
};

}  // namespace TavoLogger

// Delivers each line to a window as WM_LOG_APPEND (lParam: the NUL-terminated text,
// valid for the call). On the UI thread the window's handler is called within the
// commit; a worker's line is handed over as a copy that the UI thread appends, so a
// worker never waits for the UI thread while it holds the line lock. Lines reach the
// window in commit order either way.
class HwndAppender : public TavoLogger::Appender {
  public:
    HwndAppender(plat::HWND hwnd, unsigned message);
    ~HwndAppender() override;
    int write(const std::u16string& line) override;
    bool isReady() const override { return hwnd_ != nullptr; }
    void close() override;

    struct Pending;

  private:
    plat::HWND hwnd_;
    unsigned message_;
    std::shared_ptr<Pending> pending_;
};

inline constexpr unsigned WM_LOG_APPEND = plat::kWmUser + 6;

extern TavoLogger::Logger theLogger;

// The levels the program writes at: every message, and the dump of a response head.
enum class LogLevel : int { Message = 3, HeadDump = 5 };

// One line at the given level: the pieces (texts and integers) one after another, as one
// commit under the line lock.
template <class... Pieces>
void LogAt(LogLevel level, const Pieces&... pieces) {
    TavoLogger::LogStream& stream = theLogger.begin(static_cast<int>(level));
    (stream << ... << pieces);
    theLogger.end();
}

// One message line, the way every module reports a step.
template <class... Pieces>
void LogMessage(const Pieces&... pieces) {
    LogAt(LogLevel::Message, pieces...);
}
