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
#include "settings/app_settings.h"

class CheckEngine {
  public:
    // The settings are read at each use, so a saved page takes effect at the next check.
    CheckEngine(const AppSettings& settings, CheckEffects& effects)
        : settings_(settings), effects_(effects) {}

    // The address reported before this run, as settings.ini holds it.
    void SetReported(const std::u16string& address) { lastIp_ = address; }
    const std::u16string& Reported() const { return lastIp_; }
    bool IsRunning() const { return running_; }
    // The newest address a scheduled check delivered, and the ticks (seconds) until the
    // next check while running: what the web page's state shows.
    const std::u16string& Newest() const { return newIp_; }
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
    void TestMail(const MailSettings& mail);
    void TestCommand(const CommandSettings& command);

  private:
    int TicksPerCheck() const;
    void Report();
    // IP.TXT and the command; false when the file could not be written.
    bool RunCommandStep();
    bool StartReportMail();
    bool SaveLastIP(const std::u16string& address);
    void FinishCheck(bool ok) { effects_.CheckDone(ok); }
    void FinishTest(bool ok) { effects_.TestDone(ok); }

    const AppSettings& settings_;
    CheckEffects& effects_;
    bool running_ = false;
    int countdown_ = 0;
    // The address reported last, and the newest a check delivered.
    std::u16string lastIp_ = kNoAddress;
    std::u16string newIp_ = kNoAddress;
    // A scheduled query is under way: the next one waits until it has reported.
    bool queryUnderway_ = false;
    // The newest address's report waits for its mail to store it.
    bool reportPending_ = false;
    // Set when a check that runs the command and then mails could not store its address.
    bool storeFailed_ = false;
    // The addresses whose report mails are under way, one entry a mail.
    std::vector<std::u16string> mailing_;
    // The address check asked for by the IP source test under way.
    bool testCheckIP_ = false;
};
