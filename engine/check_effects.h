// What the check cycle does to the world, as one interface: the window's backend, the
// headless program and the tests each give their own.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "mail_job.h"
#include "platform/shell.h"

// Which of the cycle's jobs a worker runs for: a scheduled check or a test of the page, of
// the IPv4 address or (the 6 kinds) of the IPv6 address. A notice mail (the outage and its
// end) reports nothing: its end only logs.
enum class JobKind { Check, Test, Check6, Test6, Notice };

// The address family a job is for.
enum class Family { IPv4, IPv6 };

constexpr Family FamilyOf(JobKind kind) {
    return kind == JobKind::Check6 || kind == JobKind::Test6 ? Family::IPv6 : Family::IPv4;
}
constexpr bool IsTest(JobKind kind) {
    return kind == JobKind::Test || kind == JobKind::Test6;
}

// How writing IP.TXT or TESTIP.TXT beside the program went.
enum class ReportFile { Written, NoModulePath, NoSeparator, NotWritten };

class CheckEffects {
  public:
    // The one-second tick: CheckEngine::OnTimer is called once a second while it runs.
    virtual bool StartTicks() = 0;
    virtual bool StopTicks() = 0;
    // Starts the query of the source on a worker, over the kind's family only, whose result
    // reaches CheckEngine::OnIpQueryDone on the engine's thread. False when no worker
    // started.
    virtual bool StartQuery(JobKind kind, const std::u16string& source,
                            const std::u16string& format) = 0;
    // Starts the mail on a worker, whose result reaches CheckEngine::OnMailDone on the
    // engine's thread. False when no worker started.
    virtual bool StartMail(JobKind kind, std::unique_ptr<MailJob> mail) = 0;
    // Writes the address as the named file beside the program; path gets its full path.
    virtual ReportFile WriteReportFile(const char16_t* name, const std::u16string& address,
                                       std::u16string& path) = 0;
    // Runs the command with the file's path as its argument; false when it did not start.
    virtual bool RunCommand(const std::u16string& command, const std::u16string& path,
                            const plat::Environment& environment) = 0;
    // Stores the address as the family's one reported; false (logged) when it could not be
    // stored.
    virtual bool StoreAddress(Family family, const std::u16string& address) = 0;
    // Shows the addresses (title and tip) and, when balloon is not empty, the balloon as the
    // settings ask.
    virtual void ShowAddress(const std::u16string& shown, const std::u16string& balloon) = 0;
    // The failed state: the address last reported (title with the failed mark) and the tip
    // that says when the last check failed and why. ShowAddress restores the designed look.
    virtual void ShowFailed(const std::u16string& address, const std::u16string& tip) = 0;
    // The outage notice and the one at its end, as a balloon when the settings ask for it.
    virtual void ShowNotice(const std::u16string& title, const std::u16string& text) = 0;
    // The same notice to every enabled webhook; none where there are no webhooks.
    virtual void NoticeToWebhooks(const std::u16string& /*title*/, const std::u16string& /*text*/) {
    }
    // The time a failed check is told with.
    virtual std::time_t Now() { return std::time(nullptr); }
    // A check, or a test, has ended, with its success.
    virtual void CheckDone(bool ok) = 0;
    virtual void TestDone(bool ok) = 0;

  protected:
    ~CheckEffects() = default;
};
