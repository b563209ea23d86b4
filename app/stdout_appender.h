// The headless program's log: every line on standard output as UTF-8, CR LF as one line
// feed, each line ended, other control characters written as \xHH.
#pragma once

#include "log/logger.h"

class StdoutAppender : public TavoLogger::Appender {
  public:
    int write(const std::u16string& line) override;
    bool isReady() const override { return true; }
    void close() override {}
};
