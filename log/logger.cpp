#include "log/logger.h"

#include <ctime>

#include "platform/codepage.h"
#include "platform/local_time.h"

TavoLogger::Logger theLogger;

namespace TavoLogger {

namespace {

// The stamp is formatted with strftime and widened: the format and its output are ASCII.
std::u16string FormatTime(const std::u16string& format, std::time_t now) {
    std::string narrow;
    for (char16_t c : format) {
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    std::tm local{};
    plat::LocalTime(now, local);
    char buffer[128] = {};
    size_t n = narrow.empty() ? 0 : std::strftime(buffer, sizeof buffer, narrow.c_str(), &local);
    return std::u16string(buffer, buffer + n);
}

}  // namespace

LogStream& LogStream::operator<<(std::u16string_view text) {
    text_.append(text);
    return *this;
}

LogStream& LogStream::operator<<(const char16_t* text) {
    if (text) {
        text_.append(text);
    }
    return *this;
}

LogStream& LogStream::operator<<(char16_t c) {
    text_.push_back(c);
    return *this;
}

LogStream& LogStream::operator<<(long long value) {
    // Negating in unsigned arithmetic also works for the lowest value, whose magnitude does not
    // fit a long long. For -42 it gives 42.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    if (value < 0) {
        text_.push_back(u'-');
    }
    return *this << magnitude;
}

LogStream& LogStream::operator<<(unsigned long long value) {
    char16_t digits[24];
    int n = 0;
    // Digits come out lowest first, 407 as 7, 0, 4, and are appended in reverse. The body runs
    // once even for 0.
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value);
    while (n) {
        text_.push_back(digits[--n]);
    }
    return *this;
}

Logger::~Logger() {
    shutdown();
}

// The line lock is taken in every state, before init and after shutdown too: a worker
// that still logs while the program exits must not share the stream unlocked.
bool Logger::init(const char16_t* format) {
    std::lock_guard guard(lineLock_);
    if (initialized_) {
        return false;
    }
    lockingEnabled_ = true;
    maxLevel_ = 6;
    timeFormat_ = format ? format : u"";
    stampSecond_ = -1;
    initialized_ = true;
    return true;
}

LogStream& Logger::begin(int level) {
    lineLock_.lock();
    level_ = level;
    return stream_;
}

// Needs the line lock held. With maxLevel_ 6 a line of level 6 is written and one of level 7
// dropped; either way the stream is emptied, or its text would run into the next line.
void Logger::commit() {
    if (level_ <= maxLevel_) {
        std::u16string text = stream_.str();
        writeLine(text);
    }
    level_ = maxLevel_;
    stream_.clear();
}

void Logger::end() {
    commit();
    lineLock_.unlock();
}

void Logger::lock() {
    lineLock_.lock();
}
void Logger::unlock() {
    lineLock_.unlock();
}

// The logger owns the appender; the returned pointer is good only until shutdown.
Appender* Logger::addAppender(std::unique_ptr<Appender> appender) {
    std::lock_guard guard(lineLock_);
    appenders_.push_back(std::move(appender));
    return appenders_.back().get();
}

bool Logger::shutdown() {
    std::lock_guard guard(lineLock_);
    if (!initialized_) {
        return false;
    }
    for (auto& appender : appenders_) {
        appender->close();
        appender.reset();
    }
    appenders_.clear();
    lockingEnabled_ = false;
    initialized_ = false;
    return true;
}

void Logger::writeLine(const std::u16string& text) {
    const std::time_t now = std::time(nullptr);
    if (now != stampSecond_) {
        stamp_ = FormatTime(timeFormat_, now);
        stampSecond_ = now;
    }
    std::u16string line = stamp_;
    line += u" - ";
    line += text;
    for (auto& appender : appenders_) {
        appender->write(line);
    }
}

}  // namespace TavoLogger
