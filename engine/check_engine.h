// The check cycle: the one-second countdown, the query, the change decision and the report
// (IP.TXT and the command, the mail, the stored address), and the three tests of the
// settings page. It runs on one thread (the UI thread of either program); its workers'
// results come back to it on that thread. What it does to the world goes through its
// effects; it logs its own lines.
#pragma once

#include <string>
#include <vector>

#include "check_effects.h"
#include "iplookup/ip_query.h"
#include "mail_job.h"
#include "outage.h"
#include "settings/app_settings.h"

class CheckEngine {
  public:
    // The settings are read at each use, so a saved page takes effect at the next check.
    CheckEngine(const AppSettings& settings, CheckEffects& effects)
        : settings_(settings), effects_(effects) {}

    // The addresses reported before this run, as settings.ini holds them.
    void SetReported(const std::u16string& address) { watch_[0].last = address; }
    void SetReported6(const std::u16string& address) { watch_[1].last = address; }
    const std::u16string& Reported() const { return watch_[0].last; }
    const std::u16string& Reported6() const { return watch_[1].last; }
    // What the title and the tip show: the IPv4 address, and with the IPv6 watch on, both.
    std::u16string Shown() const;
    bool IsRunning() const { return running_; }
    // The failed checks since the last good one (none while checks succeed).
    const Outage& Failures() const { return outage_; }
    // The newest address a scheduled check delivered, and the ticks (seconds) until the
    // next check while running: what the web page's state shows.
    const std::u16string& Newest() const { return watch_[0].newest; }
    int SecondsToNextCheck() const { return countdown_; }

    // Inputs.
    bool StartRunning();  // false when already running, or the tick could not be started
    bool StopRunning();   // false when not running, or the tick could not be stopped
    void OnTimer();
    void StartQuery();
    void OnIpQueryDone(JobKind kind, const IpQueryResult& result);
    void OnMailDone(JobKind kind, const MailResult& result);
    void OnClearRecordedIP();

    // The tests of the settings page, on the values the page holds.
    void TestIpSource(const IpSourceSettings& source);
    void TestIpSource6(const Ipv6Settings& source, bool checkIP);
    void TestMail(const MailSettings& mail);
    void TestCommand(const CommandSettings& command);

  private:
    // The page's source test of either family: the designed refusals, then the query.
    void StartSourceTest(JobKind kind, const std::u16string& source, const std::u16string& format,
                         bool checkIP);
    // What the cycle keeps of one family's address.
    struct Watch {
        explicit Watch(const char16_t* none) : last(none), newest(none) {}
        // The address reported last, and the newest a check delivered.
        std::u16string last;
        std::u16string newest;
        // A scheduled query is under way: the next one waits until it has reported.
        bool queryUnderway = false;
        // The newest address's report waits for its mail to store it.
        bool reportPending = false;
        // Set when a check that runs the command and then mails could not store its address.
        bool storeFailed = false;
        // The addresses whose report mails are under way, one entry a mail.
        std::vector<std::u16string> mailing;
    };

    int TicksPerCheck() const;
    Watch& WatchOf(Family family) { return watch_[family == Family::IPv4 ? 0 : 1]; }
    void StartFamilyQuery(Family family);
    bool AddressPasses(Family family, bool checkIP, const std::u16string& text) const;
    void Report(Family family);
    // IP.TXT (IP6.TXT) and the command; false when the file could not be written.
    bool RunCommandStep(Family family);
    plat::Environment CommandEnvironment(Family family, const std::u16string& path) const;
    bool StartReportMail(Family family);
    bool SaveLastIP(Family family, const std::u16string& address);
    // One family's part of a check has ended (why says in a few words what failed, ignored
    // when ok); the check ends when every watched family's part has, successful when each
    // was, else failed with the first failed part's why.
    void FinishCheck(Family family, bool ok, const char16_t* why);
    void CheckFailed(const char16_t* why);
    void CheckSucceeded();
    // The notice through the channels the settings name: balloon, mail, webhooks.
    void SendNotice(const std::u16string& title, const std::u16string& text);
    void FinishTest(bool ok) { effects_.TestDone(ok); }

    const AppSettings& settings_;
    CheckEffects& effects_;
    bool running_ = false;
    int countdown_ = 0;
    Watch watch_[2] = {Watch(kNoAddress), Watch(kNoAddress6)};
    // The parts of the check under way that have not ended, and whether all that have
    // ended succeeded; used while the IPv6 watch is on.
    int partsLeft_ = 0;
    bool partsOk_ = true;
    const char16_t* partsWhy_ = nullptr;
    // The address check asked for by the IP source test under way.
    bool testCheckIP_ = false;
    Outage outage_;
};
