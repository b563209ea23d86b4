// The log: one front end, theLogger, used by every thread; each line is stamped with the
// local time and handed to the appenders.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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

    // Takes ownership; used by the headless program and by tests.
    Appender* addAppender(std::unique_ptr<Appender> appender);
    bool shutdown();

    int maxLevel() const { return maxLevel_; }

  private:
    void writeLine(const std::u16string& text);

    std::u16string timeFormat_;
    // The stamp of the second last written: the lines of one query or mail mostly share it.
    std::int64_t stampSecond_ = -1;
    std::u16string stamp_;
    int maxLevel_ = 0;
    int level_ = 0;
    LogStream stream_;
    std::vector<std::unique_ptr<Appender>> appenders_;
    bool lockingEnabled_ = false;
    bool initialized_ = false;
    std::recursive_mutex lineLock_;
};

}  // namespace TavoLogger

// Hands each line to a view owned by the UI thread. On the UI thread the view is called
// within the commit; a worker's line is handed over as a copy that a task posted to the UI
// thread shows, so a worker never waits for the UI thread while it holds the line lock.
// Lines reach the view in commit order either way.
class UiThreadSink : public TavoLogger::Appender {
  public:
    struct Thread {
        // Whether the caller is the UI thread.
        std::function<bool()> isCurrent;
        // Queues a task for the UI thread; it may be dropped unrun when the view is gone.
        std::function<void(std::function<void()>)> post;
        // Shows one line, on the UI thread; the text is valid for the call.
        std::function<void(const std::u16string&)> show;
    };
    explicit UiThreadSink(Thread thread);
    ~UiThreadSink() override;
    int write(const std::u16string& line) override;
    bool isReady() const override { return true; }
    void close() override;

    struct Pending;

  private:
    std::shared_ptr<Pending> pending_;
};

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
