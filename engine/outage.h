// The run of failed checks since the last good one: when it began, when the last one failed
// and why, and whether the notice of it has gone out. A good check ends it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

class Outage {
  public:
    // A failed check at t. True when this one is the alertAfter-th in a row and no notice
    // of this run has gone out yet (alertAfter 0 or less: never).
    bool Failed(std::time_t t, std::u16string_view reason, int alertAfter);

    bool Failing() const { return count_ > 0; }
    bool Told() const { return told_; }
    int Count() const { return count_; }
    std::time_t Since() const { return since_; }
    std::time_t Last() const { return last_; }
    const std::u16string& Reason() const { return reason_; }

  private:
    int count_ = 0;
    std::time_t since_ = 0;
    std::time_t last_ = 0;
    std::u16string reason_;
    bool told_ = false;
};

// The local time as the tip and the notices show it: "2026-01-31 08:05".
std::u16string MinuteText(std::time_t t);
