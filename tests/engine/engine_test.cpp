// The check cycle on its own: a fake effects object stands in for the window, the workers,
// the files and settings.ini, so each decision is driven and seen without a window backend
// and without a network.
#include "check_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine_texts.h"
#include "log/logger.h"
#include "log_text.h"
#include "outage.h"

namespace {

// SetUp makes kOld the address already reported, so a check that finds kNew sees a change and one
// that finds kOld does not. kNewer is a second change, for tests where reports overlap.
constexpr char16_t kOld[] = u"198.51.100.1";
constexpr char16_t kNew[] = u"203.0.113.7";
constexpr char16_t kNewer[] = u"203.0.113.8";
// WriteReportFile hands this path back whatever name it was asked for and whatever outcome the
// test chose. The expected command lines and the log line for an unwritten file both contain it.
constexpr char16_t kPath[] = u"/prog/IP.TXT";

// The log's lines without their stamps ("MM/DD/YYYY-HH:MM:SS - ").
class Lines : public TavoLogger::Appender {
  public:
    // The appender keeps a reference, so the vector must live until the logger lets the appender
    // go; the fixture's TearDown sees to that.
    explicit Lines(std::vector<std::u16string>& lines) : lines_(lines) {}
    int write(const std::u16string& line) override {
        // The stamp is 19 characters of date and time plus 3 for " - ", which makes 22. The cut
        // holds only for the format given to theLogger.init in SetUp; a line shorter than 22
        // characters would make substr throw.
        lines_.push_back(line.substr(22));
        return 0;
    }
    bool isReady() const override { return true; }
    void close() override {}

  private:
    std::vector<std::u16string>& lines_;
};

struct Query {
    JobKind kind;
    std::u16string source;
    std::u16string format;
};
// The fake takes over the job that the engine built, so a test can read the filled mail long after
// StartMail has returned.
struct Mail {
    JobKind kind;
    std::unique_ptr<MailJob> job;
};

// Records every effect; each answer is what the test sets.
class FakeEffects : public CheckEffects {
  public:
    bool StartTicks() override {
        ++ticksStarted;
        return ticksStart;
    }
    bool StopTicks() override {
        ++ticksStopped;
        return ticksStop;
    }
    bool StartQuery(JobKind kind, const std::u16string& source,
                    const std::u16string& format) override {
        // The attempt is recorded even when the answer is a refusal, so queries counts attempts
        // and not running workers.
        queries.push_back({kind, source, format});
        return queryStarts;
    }
    bool StartMail(JobKind kind, std::unique_ptr<MailJob> mail) override {
        // A refused mail is not recorded, unlike a refused query. The indexes into mails therefore
        // count only mails that were started.
        if (!mailStarts) {
            return false;
        }
        mails.push_back({kind, std::move(mail)});
        return true;
    }
    ReportFile WriteReportFile(const char16_t* name, const std::u16string& address,
                               std::u16string& path) override {
        files.push_back(std::u16string(name) + u"=" + address);
        // The path is set for the failing outcomes too, because the log line for NotWritten names
        // it.
        path = kPath;
        return file;
    }
    bool RunCommand(const std::u16string& command, const std::u16string& path,
                    const plat::Environment& environment) override {
        commands.push_back(command + u" " + path);
        environments.push_back(environment);
        return commandStarts;
    }
    bool StoreAddress(Family family, const std::u16string& address) override {
        // IPv4 addresses are recorded bare and the others with a prefix, so an address stored
        // under the wrong family would break a comparison.
        stored.push_back(family == Family::IPv4 ? address : u"IPv6 " + address);
        return stores;
    }
    void ShowAddress(const std::u16string& address, const std::u16string& balloon) override {
        // The title is marked when a balloon came with it, so a plain expected address also
        // asserts that no balloon was asked for. The balloon's own text goes to balloons.
        shown.push_back(address + (balloon.empty() ? u"" : u" (balloon)"));
        balloons.push_back(balloon);
    }
    void ShowFailed(const std::u16string& address, const std::u16string& tip) override {
        // Title and tip are joined by " | ". As the tip itself starts with the address, an
        // expected entry holds the address twice.
        failed.push_back(address + u" | " + tip);
    }
    void ShowNotice(const std::u16string& title, const std::u16string& text) override {
        notices.push_back(title + u" | " + text);
    }
    void NoticeToWebhooks(const std::u16string& title, const std::u16string&) override {
        webhooks.push_back(title);
    }
    // The clock stands still until a test moves it, which makes the times in tips and notices
    // predictable.
    std::time_t Now() override { return now; }
    void CheckDone(bool ok) override { checks.push_back(ok); }
    void TestDone(bool ok) override { tests.push_back(ok); }

    // By default every effect succeeds; a test switches off just the one whose failure it looks
    // at.
    bool ticksStart = true, ticksStop = true, queryStarts = true, mailStarts = true;
    bool commandStarts = true, stores = true;
    ReportFile file = ReportFile::Written;
    int ticksStarted = 0, ticksStopped = 0;
    std::vector<Query> queries;
    std::vector<Mail> mails;
    std::vector<std::u16string> files, commands, stored, shown, balloons, failed, notices, webhooks;
    std::vector<plat::Environment> environments;
    std::vector<bool> checks, tests;
    std::time_t now = 0;
};

// The reason has to be set to None, because a default IpQueryResult counts as a failed query. The
// tests use IpQueryResult{} for just that.
IpQueryResult FoundAddress(const std::u16string& address) {
    IpQueryResult result;
    result.reason = QueryReason::None;
    result.address = address;
    return result;
}

class Engine : public testing::Test {
  protected:
    void SetUp() override {
        theLogger.init(u"%m/%d/%Y-%H:%M:%S");
        theLogger.addAppender(std::make_unique<Lines>(lines));
        settings.strIPSource = u"http://127.0.0.1/ip";
        settings.strFmt = u"IP:[*]";
        settings.strExec = u"/bin/report";
        settings.strSmtp = u"mail.example.cn";
        settings.strUserName = u"watcher@example.cn";
        settings.strPwd = u"secret";
        settings.strRecvName = u"owner@example.cn";
        settings.strContent = u"@OLDIP -> @NEWIP";
        settings.strSubject = u"changed";
        // Without a reported address to compare with, the tests could not tell a changed address
        // from an unchanged one.
        engine.SetReported(kOld);
    }
    // The appender refers to the member lines, and theLogger is not part of the fixture. Shutting
    // it down here keeps it from writing into a vector that has been destroyed.
    void TearDown() override { theLogger.shutdown(); }

    // One scheduled check that delivers the address.
    void Check(const std::u16string& address) {
        // The query has to be started before its result is delivered, as the engine tracks whether
        // one is under way. No thread is involved: when the second call returns, the effects of
        // the result can be examined.
        engine.StartQuery();
        engine.OnIpQueryDone(JobKind::Check, FoundAddress(address));
    }
    void MailEnds(size_t index, bool sent) {
        // The result carries the address of the mail's own job. The engine compares it with what
        // is current, so mails can be ended here in any order by their index. A wrong index throws
        // instead of reading past the end.
        engine.OnMailDone(JobKind::Check, MailResult{sent, effects.mails.at(index).job->strNewIP});
    }
    int Count(std::u16string_view line) const {
        int n = 0;
        for (const auto& l : lines) {
            // The whole line has to match, including its line ending, so an expected text without
            // its "\r\n" counts as zero.
            n += l == line ? 1 : 0;
        }
        return n;
    }

    std::vector<std::u16string> lines;
    // The order of these members matters: the engine is built from settings and effects, so both
    // must be constructed before it and destroyed after it. Tests change settings after this point
    // and expect the next call to the engine to follow them.
    AppSettings settings;
    FakeEffects effects;
    CheckEngine engine{settings, effects};
};

// The report decision: which steps a changed address takes, by bExec x bSendEmail, and
// when the check ends.
struct ReportCase {
    // The name becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores. The value of mailSent has no effect where mail is false.
    const char* name;
    bool exec, mail, mailSent;
    std::vector<std::u16string> commands;
    size_t mailsStarted;
    bool storedAtOnce;  // before any mail ends
    bool storedAtEnd;   // after the mail, where there is one
    std::vector<bool> checks;
};

// GoogleTest finds this by argument lookup and prints the case's name; otherwise it would dump the
// bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportTable : public Engine, public testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTable, ChangedAddressTakesTheStepsOfItsCase) {
    const ReportCase& c = GetParam();
    settings.bExec = c.exec;
    settings.bSendEmail = c.mail;
    Check(kNew);
    EXPECT_EQ(effects.commands, c.commands);
    // This is an ASSERT because mails[0] is read below; going on with an empty vector would be
    // undefined behaviour.
    ASSERT_EQ(effects.mails.size(), c.mailsStarted);
    // Storing waits only where the mail is the sole report. With a command, the address is stored
    // as soon as the command was started, and the mail's result no longer changes that.
    EXPECT_EQ(effects.stored.size(), c.storedAtOnce ? 1u : 0u);
    if (c.mail) {
        EXPECT_TRUE(effects.checks.empty()) << "the check ends with its mail";
        const MailJob& job = *effects.mails[0].job;
        EXPECT_EQ(job.strNewIP, kNew);
        EXPECT_EQ(job.strContent,
                  std::u16string(kOld) + u" -> " + kNew + u"\r\n\r\n" + kAppCaption);
        MailEnds(0, c.mailSent);
    }
    EXPECT_EQ(effects.stored,
              c.storedAtEnd ? std::vector<std::u16string>{kNew} : std::vector<std::u16string>{});
    // After a failed mail as the only report, kOld still counts as reported, so the next check
    // would see the change again.
    EXPECT_EQ(engine.Reported(), c.storedAtEnd ? kNew : kOld);
    EXPECT_EQ(effects.checks, c.checks);
    EXPECT_EQ(Count(u"最新IP: [203.0.113.7], 已报告的IP: [198.51.100.1].\r\n"), 1);
}

// It is strExec from SetUp, a space and kPath, the way RunCommand records a call. A change to any
// of these has to be made here too.
const std::u16string kRan = u"/bin/report /prog/IP.TXT";
// The columns follow ReportCase: exec, mail, mailSent, commands, mailsStarted, storedAtOnce,
// storedAtEnd, checks. In the last row the command runs and kNew is stored at once, then the mail
// fails: the address stays stored, yet the check ends with false. In "MailFailed" there is no
// command, so nothing is stored at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTable,
    testing::Values(
        ReportCase{"StoreOnly", false, false, false, {}, 0, true, true, {true}},
        ReportCase{"CommandOnly", true, false, false, {kRan}, 0, true, true, {true}},
        ReportCase{"MailSent", false, true, true, {}, 1, false, true, {true}},
        ReportCase{"MailFailed", false, true, false, {}, 1, false, false, {false}},
        ReportCase{"CommandAndMailSent", true, true, true, {kRan}, 1, true, true, {true}},
        ReportCase{"CommandAndMailFailed", true, true, false, {kRan}, 1, true, true, {false}}),
    [](const testing::TestParamInfo<ReportCase>& param) { return param.param.name; });

TEST_F(Engine, UnchangedAddressEndsTheCheckUnlessAlwaysReported) {
    settings.bExec = true;
    Check(kOld);
    EXPECT_EQ(effects.checks, std::vector<bool>{true});
    EXPECT_TRUE(effects.commands.empty());
    EXPECT_TRUE(effects.stored.empty());
    settings.bAlwaysReport = true;
    Check(kOld);
    // The recorders still hold what the first check left, which was nothing, so the single entry
    // belongs to the second check.
    EXPECT_EQ(effects.commands.size(), 1u);
    EXPECT_EQ(effects.stored, std::vector<std::u16string>{kOld});
}

// Mails may end out of order: the one for an address that a newer check replaced does not
// put the older address back.
TEST_F(Engine, LateMailForAReplacedAddressStoresNothing) {
    settings.bSendEmail = true;
    Check(kNew);
    // The second check can start although the first one's mail is still out, since only a query
    // under way blocks a new check.
    Check(kNewer);
    ASSERT_EQ(effects.mails.size(), 2u);
    // This mail carries kNew while kNewer is already the current address. It stores nothing but
    // still ends its own check with success, hence two results at the end.
    MailEnds(0, true);
    EXPECT_TRUE(effects.stored.empty());
    MailEnds(1, true);
    EXPECT_EQ(effects.stored, std::vector<std::u16string>{kNewer});
    EXPECT_EQ(effects.checks, (std::vector<bool>{true, true}));
}

TEST_F(Engine, ACheckWhileTheQueryIsUnderWayIsSkipped) {
    engine.StartQuery();
    engine.StartQuery();
    EXPECT_EQ(effects.queries.size(), 1u);
    EXPECT_EQ(Count(u"上次检测尚未结束,跳过本次检测.\r\n"), 1);
    // The skipped call reports no result of its own; the check that is under way will report its
    // own.
    EXPECT_TRUE(effects.checks.empty());
    // Even a failed result must end the query under way, or each later check would be skipped as
    // well.
    engine.OnIpQueryDone(JobKind::Check, IpQueryResult{});
    EXPECT_EQ(effects.checks, std::vector<bool>{false});
    engine.StartQuery();
    EXPECT_EQ(effects.queries.size(), 2u);
}

TEST_F(Engine, NoQueryWorkerFailsTheCheckAndTheNextOneTriesAgain) {
    effects.queryStarts = false;
    engine.StartQuery();
    EXPECT_EQ(Count(u"无法启动查询线程.\r\n"), 1);
    EXPECT_EQ(effects.checks, std::vector<bool>{false});
    effects.queryStarts = true;
    engine.StartQuery();
    // The count is two because the fake also records the refused attempt. A refused start must not
    // leave the engine believing that a query is running, or this second call would be skipped.
    EXPECT_EQ(effects.queries.size(), 2u);
}

// An address that settings.ini does not take fails its check, in every case; it still
// counts as reported for the rest of the run.
TEST_F(Engine, AStoreFailureFailsTheCheck) {
    effects.stores = false;
    for (auto [exec, mail] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "exec " << exec << " mail " << mail);
        settings.bExec = exec;
        settings.bSendEmail = mail;
        effects.checks.clear();
        // Each round leaves kNew as the reported address. Without this reset the next round would
        // find nothing changed and never reach the store.
        engine.SetReported(kOld);
        Check(kNew);
        if (mail) {
            // Mails from earlier rounds stay in the vector, so the last index is the mail of this
            // round: 0 in the third round, 1 in the fourth.
            MailEnds(effects.mails.size() - 1, true);
        }
        EXPECT_EQ(effects.checks, std::vector<bool>{false});
        EXPECT_EQ(engine.Reported(), kNew);
    }
}

// With the mail as the only report, a check while the mail for the same address is under
// way starts no second one; a new address gets its own mail.
TEST_F(Engine, APendingMailForTheSameAddressIsWaitedFor) {
    settings.bSendEmail = true;
    Check(kNew);
    Check(kNew);
    Check(kNew);
    EXPECT_EQ(effects.mails.size(), 1u);
    // The first check starts the mail, and the second and third each log that they wait, which
    // gives two of these lines and one of the next.
    EXPECT_EQ(Count(u"邮件正在发送中,等待其结束.\r\n"), 2);
    EXPECT_EQ(Count(u"IP地址已改变,开始发送邮件...\r\n"), 1);
    // The mail fails: the address is still unreported, so the next check mails again.
    MailEnds(0, false);
    Check(kNew);
    EXPECT_EQ(effects.mails.size(), 2u);
    // A new address while one is pending is mailed at once.
    Check(kNewer);
    EXPECT_EQ(effects.mails.size(), 3u);
    // Mail 2 belongs to kNewer and mail 1 to kNew. The newer one ends first and is stored; the
    // older one then ends with success but no longer matches the current address.
    MailEnds(2, true);
    MailEnds(1, true);
    EXPECT_EQ(effects.stored, std::vector<std::u16string>{kNewer});
}

// With the command too, every report runs its command and mail as before.
TEST_F(Engine, WithTheCommandEveryReportStillMails) {
    settings.bSendEmail = true;
    settings.bExec = true;
    // The command makes the engine store kNew on the first check, so the second one finds it
    // unchanged; this setting makes it report all the same. The first mail is still pending then
    // and does not hold the second back.
    settings.bAlwaysReport = true;
    Check(kNew);
    Check(kNew);
    EXPECT_EQ(effects.mails.size(), 2u);
    EXPECT_EQ(effects.commands.size(), 2u);
}

// A report whose IP.TXT could not be written has failed: no command, no mail, nothing
// stored, so the next check reports again.
TEST_F(Engine, AnUnwrittenAddressFileFailsTheReport) {
    settings.bExec = true;
    settings.bSendEmail = true;
    struct Case {
        ReportFile file;
        std::u16string line;
    };
    const Case cases[] = {
        {ReportFile::NotWritten, u"无法创建文件: /prog/IP.TXT.\r\n"},
        {ReportFile::NoModulePath, u"无法获取当前路径,太长了,超过了512个字符.\r\n"},
        {ReportFile::NoSeparator, u"诡异的路径,没有\\,无法处理.\r\n"},
    };
    for (const Case& c : cases) {
        lines.clear();
        effects.checks.clear();
        effects.file = c.file;
        Check(kNew);
        // Comparing all the lines also fixes their order: the address found, the attempt to run
        // the command, then the reason it stopped. The same first line in each round shows that
        // kOld is still the reported address.
        EXPECT_EQ(lines, (std::vector<std::u16string>{
                             u"最新IP: [203.0.113.7], 已报告的IP: [198.51.100.1].\r\n",
                             u"尝试运行指定命令:/bin/report\n", c.line}));
        EXPECT_EQ(effects.checks, std::vector<bool>{false});
    }
    // These recorders are not cleared between rounds, so one look at the end covers all three
    // outcomes.
    EXPECT_TRUE(effects.commands.empty());
    EXPECT_TRUE(effects.mails.empty());
    EXPECT_TRUE(effects.stored.empty());
    EXPECT_EQ(engine.Reported(), kOld);
}

TEST_F(Engine, TheTickChecksOnceEachIntervalWhileRunning) {
    settings.nMinute = 1;
    engine.OnTimer();
    EXPECT_TRUE(effects.queries.empty()) << "no check while stopped";
    ASSERT_TRUE(engine.StartRunning());
    // A second start is refused and leaves no trace: the log line below appears once and no
    // further query is made.
    EXPECT_FALSE(engine.StartRunning());
    EXPECT_EQ(Count(u"定时器[1分钟]设置成功,开始运行 ... \r\n"), 1);
    ASSERT_EQ(effects.queries.size(), 1u);
    // The first query has to end before the interval is over, or the check that comes due would be
    // skipped as overlapping.
    engine.OnIpQueryDone(JobKind::Check, FoundAddress(kOld));
    // Starting already made one check. With nMinute at 1 the interval is 60 ticks: 59 bring no
    // query, the 60th brings the second. The tick sent before the start was not counted towards
    // it.
    for (int i = 0; i < 59; ++i) {
        engine.OnTimer();
    }
    EXPECT_EQ(effects.queries.size(), 1u);
    engine.OnTimer();
    EXPECT_EQ(effects.queries.size(), 2u);
    ASSERT_TRUE(engine.StopRunning());
    EXPECT_EQ(lines.back(), u"定时器关闭,停止运行.\r\n\n");
    engine.OnTimer();
    EXPECT_EQ(effects.queries.size(), 2u);
}

TEST_F(Engine, ClearingWaitsForTheStopThenStoresTheNoAddress) {
    ASSERT_TRUE(engine.StartRunning());
    engine.OnClearRecordedIP();
    EXPECT_EQ(lines.back(), u"先停止运行,再清除已经记录的IP地址.\n");
    EXPECT_TRUE(effects.stored.empty());
    // The query begun by StartRunning is still unanswered here, so it is the stop that clearing
    // waits for, not the end of a query.
    ASSERT_TRUE(engine.StopRunning());
    engine.OnClearRecordedIP();
    EXPECT_EQ(lines.back(), u"清除已经记录的IP 198.51.100.1.\n");
    EXPECT_EQ(effects.stored, std::vector<std::u16string>{u"0.0.0.0"});
    EXPECT_EQ(effects.shown, std::vector<std::u16string>{u"0.0.0.0"});
    EXPECT_EQ(engine.Reported(), u"0.0.0.0");
}

// The page's tests are the engine's too, with results of their own kind.
TEST_F(Engine, TestsReportThroughTheirOwnResults) {
    IpSourceSettings source;
    source.strIPSource = u"http://127.0.0.1/ip";
    source.strFmt = u"[*]";
    source.bCheckIP = true;
    // The source is passed in by itself, separate from the engine's settings, so unsaved values
    // can be tried.
    engine.TestIpSource(source);
    ASSERT_EQ(effects.queries.size(), 1u);
    EXPECT_EQ(effects.queries[0].kind, JobKind::Test);
    engine.OnIpQueryDone(JobKind::Test, FoundAddress(u"10.0.0.1"));
    EXPECT_EQ(effects.tests, std::vector<bool>{false});
    EXPECT_EQ(lines.back(), u"测试结束:失败.\r\n");
    EXPECT_TRUE(effects.checks.empty());

    engine.TestMail(settings);
    ASSERT_EQ(effects.mails.size(), 1u);
    EXPECT_EQ(effects.mails[0].kind, JobKind::Test);
    EXPECT_EQ(effects.mails[0].job->strSmtp, u"mail.example.cn");
    // A mail test has no detected address, so the job carries the no-address value.
    EXPECT_EQ(effects.mails[0].job->strNewIP, u"0.0.0.0");
    engine.OnMailDone(JobKind::Test, MailResult{true, u"0.0.0.0"});
    EXPECT_EQ(lines.back(), u"邮件测试结束: 成功.\r\n");

    engine.TestCommand(settings);
    // The command test writes under a name of its own, so the file of a real report is not
    // touched. Its result follows within the call, which adds the third entry to tests.
    EXPECT_EQ(effects.files.back(), u"TESTIP.TXT=0.0.0.0");
    EXPECT_EQ(effects.tests, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(effects.stored.empty());
}

// A whole text takes its values in one pass, each where its number stands.
// The failed state and the outage notice over a run of checks.
IpQueryResult NoPage() {
    return IpQueryResult{};
}

class Outages : public Engine {
  protected:
    void Fails(int times) {
        for (int i = 0; i < times; ++i) {
            // The clock moves before the check, so the first failure of a run falls 60 seconds
            // after the time the test set.
            effects.now += 60;
            engine.StartQuery();
            engine.OnIpQueryDone(JobKind::Check, NoPage());
        }
    }
    // Expected times are built with MinuteText rather than written out as text.
    std::u16string At(std::time_t t) const { return MinuteText(t); }
    // The text contains the number 3, so it matches only while nFailAlert is 3.
    const std::u16string kDown = u"连续3次检测失败,发出通知.\r\n";
    const std::u16string kUp = u"检测已恢复正常,发出通知.\r\n";
};

TEST_F(Outages, AFailedCheckShowsTheLastAddressWithWhenAndWhyAndAGoodOneRestoresIt) {
    effects.now = 1'800'000'000;
    engine.StartQuery();
    engine.OnIpQueryDone(JobKind::Check, NoPage());
    ASSERT_EQ(effects.failed, std::vector<std::u16string>{std::u16string(kOld) + u" | " + kOld +
                                                          u"\n上次检测失败 (" + At(effects.now) +
                                                          u"): 无法读取IP源"});
    EXPECT_TRUE(engine.Failures().Failing());
    EXPECT_EQ(engine.Failures().Reason(), u"无法读取IP源");
    EXPECT_TRUE(effects.shown.empty());
    Check(kOld);
    EXPECT_EQ(effects.shown, std::vector<std::u16string>{kOld}) << "the designed look is back";
    EXPECT_FALSE(engine.Failures().Failing());
    Check(kOld);
    // ShowAddress is called on the step from failing to good, not on every good check; the count
    // stays at one.
    EXPECT_EQ(effects.shown.size(), 1u) << "a good check after a good one shows nothing new";
    EXPECT_EQ(effects.checks, (std::vector<bool>{false, true, true}));
}

TEST_F(Outages, EachFailureSaysWhy) {
    struct Case {
        QueryReason reason;
        bool checkIP;
        std::u16string why;
    };
    const Case cases[] = {
        {QueryReason::NoPage, false, u"无法读取IP源"},
        {QueryReason::EmptyPage, false, u"IP源返回空页面"},
        {QueryReason::NotFound, false, u"页面中找不到IP地址"},
        {QueryReason::TooLong, false, u"找到的IP文本太长"},
        {QueryReason::None, true, u"IP地址检查未通过"},
    };
    for (const Case& c : cases) {
        settings.bCheckIP = c.checkIP;
        IpQueryResult result;
        result.reason = c.reason;
        result.address = c.reason == QueryReason::None ? u"10.0.0.1" : u"";
        engine.StartQuery();
        engine.OnIpQueryDone(JobKind::Check, result);
        EXPECT_EQ(engine.Failures().Reason(), c.why);
    }
    // The last case left the address check on; it is switched off so that the reason below can
    // come from the mail alone.
    settings.bCheckIP = false;
    settings.bSendEmail = true;
    Check(kNew);
    MailEnds(0, false);
    EXPECT_EQ(engine.Failures().Reason(), u"邮件发送失败");
    effects.queryStarts = false;
    engine.StartQuery();
    EXPECT_EQ(engine.Failures().Reason(), u"无法启动查询线程");
}

TEST_F(Outages, OneNoticeAfterTheSetRunOfFailuresAndOneWhenChecksSucceedAgain) {
    settings.nFailAlert = 3;
    settings.bPop = true;
    settings.bSendEmail = true;
    effects.now = 1'800'000'000;
    // Fails moves the clock by 60 before its first check, so the outage starts at 1'800'000'060.
    // Both notices must name this time, not that of the third failure.
    const std::time_t first = effects.now + 60;
    Fails(2);
    EXPECT_TRUE(effects.notices.empty());
    Fails(1);
    const std::u16string down =
        u"IP检测失败 | 自 " + At(first) + u" 起没有一次检测成功, 最近的原因: 无法读取IP源.";
    ASSERT_EQ(effects.notices, std::vector<std::u16string>{down});
    EXPECT_EQ(Count(kDown), 1);
    ASSERT_EQ(effects.mails.size(), 1u);
    EXPECT_EQ(effects.mails[0].kind, JobKind::Notice);
    EXPECT_EQ(effects.mails[0].job->strSubject, u"IP检测失败");
    engine.OnMailDone(JobKind::Notice, MailResult{true, kNoAddress});
    Fails(5);
    EXPECT_EQ(effects.notices.size(), 1u) << "one notice an outage";
    EXPECT_EQ(effects.mails.size(), 1u);
    // Three failures and then five make eight results; the notice mail that ended in between added
    // none.
    EXPECT_EQ(effects.checks, std::vector<bool>(8, false)) << "the notice mail ends no check";
    Check(kOld);
    ASSERT_EQ(effects.notices.size(), 2u);
    EXPECT_EQ(effects.notices[1],
              u"IP检测已恢复 | 检测已恢复正常 (自 " + At(first) + u" 起失败 8 次).");
    EXPECT_EQ(Count(kUp), 1);
    EXPECT_EQ(effects.webhooks, (std::vector<std::u16string>{u"IP检测失败", u"IP检测已恢复"}));
    // The next outage is told again; a short one is not told at all.
    Fails(2);
    Check(kOld);
    EXPECT_EQ(effects.notices.size(), 2u);
    // The success reset the count, so the two earlier failures do not add to these three, which
    // reach the limit by themselves.
    Fails(3);
    EXPECT_EQ(effects.notices.size(), 3u);
}

TEST_F(Outages, NoNoticeWithTheCountAtZeroAndNoBalloonOrMailUnlessAskedFor) {
    settings.nFailAlert = 0;
    settings.bPop = true;
    settings.bSendEmail = true;
    Fails(50);
    Check(kOld);
    EXPECT_TRUE(effects.notices.empty());
    EXPECT_TRUE(effects.mails.empty());
    // No outage was announced, so its end is not announced either, even after 50 failures.
    EXPECT_EQ(Count(kUp), 0);
    settings.nFailAlert = 1;
    settings.bSendEmail = false;
    Fails(1);
    EXPECT_EQ(effects.notices.size(), 1u) << "the balloon is the view's to refuse (bPop)";
    EXPECT_TRUE(effects.mails.empty());
}

TEST(LogTextTest, PlaceholdersAreFilledOnceEach) {
    const std::u16string values[] = {u"%2", u"b"};
    // Value 1 is itself the text "%2" and must stay as it is, so the output may not be scanned
    // again. "%3" has no value among the two given and is kept, as is the percent sign at the end.
    EXPECT_EQ(FillText(u"[%2] [%1] %3 100%", values, 2), u"[b] [%2] %3 100%");
    EXPECT_EQ(FillText(u"", values, 2), u"");
}

}  // namespace
