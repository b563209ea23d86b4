// The IPv6 watch in the check cycle: both families queried in one check, each reported on
// its own change, the check ending when both have, and the address check for IPv6.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "address_check6.h"
#include "check_engine.h"
#include "engine_texts.h"
#include "log/logger.h"

namespace {

// SetUp gives kV4 and kV6Old to the engine as already reported. A result with either is unchanged,
// while kV6New is the change on the IPv6 side.
constexpr char16_t kV4[] = u"198.51.100.1";
constexpr char16_t kV6Old[] = u"2400:cb00::1";
constexpr char16_t kV6New[] = u"2400:cb00::2";

class Lines : public TavoLogger::Appender {
  public:
    explicit Lines(std::vector<std::u16string>& lines) : lines_(lines) {}
    int write(const std::u16string& line) override {
        // The stamp made by the format in SetUp is 22 characters long with its " - ", and it is
        // cut off so that the lines compare without the time.
        lines_.push_back(line.substr(22));
        return 0;
    }
    bool isReady() const override { return true; }
    void close() override {}

  private:
    std::vector<std::u16string>& lines_;
};

// Every effect here succeeds, since these tests are about how two families share one check. Now
// and NoticeToWebhooks are not overridden, so times come from the CheckEffects base and the tests
// do not compare them.
struct Effects : CheckEffects {
    bool StartTicks() override { return true; }
    bool StopTicks() override { return true; }
    bool StartQuery(JobKind kind, const std::u16string& source, const std::u16string&) override {
        queries.push_back({kind, source});
        return true;
    }
    bool StartMail(JobKind kind, std::unique_ptr<MailJob> mail) override {
        mails.push_back({kind, std::move(mail)});
        return true;
    }
    ReportFile WriteReportFile(const char16_t* name, const std::u16string& address,
                               std::u16string& path) override {
        // The path is built from the name asked for, so a test can tell whether the IPv4 or the
        // IPv6 file was written and which one the command was given.
        path = std::u16string(u"/prog/") + name;
        files.push_back(path + u"=" + address);
        return ReportFile::Written;
    }
    bool RunCommand(const std::u16string&, const std::u16string& path,
                    const plat::Environment& environment) override {
        runs.push_back({path, environment});
        return true;
    }
    bool StoreAddress(Family family, const std::u16string& address) override {
        // The prefix shows under which family an address was stored, so a mix-up between the two
        // fails the comparison.
        stored.push_back((family == Family::IPv4 ? u"LastIP=" : u"LastIP6=") + address);
        return true;
    }
    void ShowAddress(const std::u16string& shown, const std::u16string& balloon) override {
        titles.push_back(shown);
        balloons.push_back(balloon);
    }
    void ShowFailed(const std::u16string& shown, const std::u16string& tip) override {
        failed.push_back(shown);
        tips.push_back(tip);
    }
    void ShowNotice(const std::u16string& title, const std::u16string&) override {
        notices.push_back(title);
    }
    void CheckDone(bool ok) override { checks.push_back(ok); }
    void TestDone(bool ok) override { tests.push_back(ok); }

    struct Query {
        JobKind kind;
        std::u16string source;
    };
    struct Run {
        std::u16string path;
        plat::Environment environment;
    };
    struct Mail {
        JobKind kind;
        std::unique_ptr<MailJob> job;
    };
    std::vector<Query> queries;
    std::vector<Mail> mails;
    std::vector<Run> runs;
    std::vector<std::u16string> files, stored, titles, balloons, failed, tips, notices;
    std::vector<bool> checks, tests;
};

IpQueryResult Found(const std::u16string& address) {
    IpQueryResult result;
    // A default IpQueryResult stands for a failed query, so success has to be stated.
    result.reason = QueryReason::None;
    result.address = address;
    return result;
}

class Ipv6Watch : public testing::Test {
  protected:
    void SetUp() override {
        theLogger.init(u"%m/%d/%Y-%H:%M:%S");
        theLogger.addAppender(std::make_unique<Lines>(lines));
        settings.strIPSource = u"http://127.0.0.1/ip";
        settings.strFmt = u"*";
        settings.bIPv6 = true;
        settings.strIPSource6 = u"http://[::1]/ip";
        settings.strFmt6 = u"*";
        settings.bExec = true;
        settings.strExec = u"/bin/report";
        engine.SetReported(kV4);
        engine.SetReported6(kV6Old);
    }
    // The appender writes into the member lines, so the logger must drop it before the fixture is
    // destroyed.
    void TearDown() override { theLogger.shutdown(); }
    bool Logged(std::u16string_view line) const {
        for (const auto& l : lines) {
            // The whole line has to match, line ending included.
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    // The engine is declared after settings and effects because it is built from them and must be
    // destroyed first.
    std::vector<std::u16string> lines;
    AppSettings settings;
    Effects effects;
    CheckEngine engine{settings, effects};
};

TEST_F(Ipv6Watch, BothFamiliesAreAskedAndOnlyTheChangedOneIsReported) {
    engine.StartQuery();
    ASSERT_EQ(effects.queries.size(), 2u);
    EXPECT_EQ(effects.queries[0].kind, JobKind::Check);
    EXPECT_EQ(effects.queries[1].kind, JobKind::Check6);
    EXPECT_EQ(effects.queries[1].source, u"http://[::1]/ip");

    // The IPv6 answer comes first on purpose: the two workers may finish in either order, and the
    // check must wait for the slower one.
    engine.OnIpQueryDone(JobKind::Check6, Found(kV6New));
    EXPECT_TRUE(effects.checks.empty()) << "the IPv4 part has not ended";
    engine.OnIpQueryDone(JobKind::Check, Found(kV4));
    EXPECT_EQ(effects.checks, std::vector<bool>{true});

    // Only the IPv6 file is written and only the IPv6 address stored, because the IPv4 result
    // equals the one already reported.
    EXPECT_EQ(effects.files, std::vector<std::u16string>{u"/prog/IP6.TXT=2400:cb00::2"});
    EXPECT_EQ(effects.stored, std::vector<std::u16string>{u"LastIP6=2400:cb00::2"});
    ASSERT_EQ(effects.runs.size(), 1u);
    EXPECT_EQ(effects.runs[0].path, u"/prog/IP6.TXT");
    // The command is told about both families, whichever one changed. ZEMBRA_FAMILY says which one
    // it was, and ZEMBRA_IP equals ZEMBRA_OLD_IP as IPv4 stayed the same.
    const plat::Environment expected{
        {u"ZEMBRA_IP", kV4},      {u"ZEMBRA_OLD_IP", kV4}, {u"ZEMBRA_IPTXT", u"/prog/IP6.TXT"},
        {u"ZEMBRA_FAMILY", u"6"}, {u"ZEMBRA_IP6", kV6New}, {u"ZEMBRA_OLD_IP6", kV6Old}};
    EXPECT_EQ(effects.runs[0].environment, expected);
    // The title joins both addresses, while the balloon speaks only of the family that changed and
    // names it in front.
    EXPECT_EQ(effects.titles, std::vector<std::u16string>{u"198.51.100.1 | 2400:cb00::2"});
    EXPECT_EQ(effects.balloons,
              std::vector<std::u16string>{u"IPv6: 新IP: 2400:cb00::2\n原IP: 2400:cb00::1"});
    EXPECT_TRUE(Logged(u"最新IPv6: [2400:cb00::2], 已报告的IPv6: [2400:cb00::1].\r\n"));
    // The comparison is logged for the unchanged family as well.
    EXPECT_TRUE(Logged(u"最新IP: [198.51.100.1], 已报告的IP: [198.51.100.1].\r\n"));
    EXPECT_EQ(engine.Reported6(), kV6New);
}

TEST_F(Ipv6Watch, AnIPv4ReportTellsTheLastReportedIPv6Address) {
    engine.StartQuery();
    // The command for IPv4 runs before the IPv6 answer is in, so the IPv6 values can only be the
    // last reported ones: ZEMBRA_IP6 and ZEMBRA_OLD_IP6 are the same.
    engine.OnIpQueryDone(JobKind::Check, Found(u"203.0.113.9"));
    engine.OnIpQueryDone(JobKind::Check6, Found(kV6Old));
    EXPECT_EQ(effects.checks, std::vector<bool>{true});
    ASSERT_EQ(effects.runs.size(), 1u);
    const plat::Environment expected{
        {u"ZEMBRA_IP", u"203.0.113.9"}, {u"ZEMBRA_OLD_IP", kV4}, {u"ZEMBRA_IPTXT", u"/prog/IP.TXT"},
        {u"ZEMBRA_FAMILY", u"4"},       {u"ZEMBRA_IP6", kV6Old}, {u"ZEMBRA_OLD_IP6", kV6Old}};
    EXPECT_EQ(effects.runs[0].environment, expected);
    EXPECT_EQ(effects.balloons,
              std::vector<std::u16string>{u"IPv4: 新IP: 203.0.113.9\n原IP: 198.51.100.1"});
}

TEST_F(Ipv6Watch, TheCheckFailsWhenEitherFamilyFails) {
    for (JobKind failing : {JobKind::Check, JobKind::Check6}) {
        effects.checks.clear();
        engine.StartQuery();
        engine.OnIpQueryDone(JobKind::Check,
                             failing == JobKind::Check ? IpQueryResult{} : Found(kV4));
        engine.OnIpQueryDone(JobKind::Check6,
                             failing == JobKind::Check6 ? IpQueryResult{} : Found(kV6Old));
        // There is one result for the whole check, not one for each family, and a single failed
        // part is enough to make it false.
        EXPECT_EQ(effects.checks, std::vector<bool>{false});
    }
}

// One family failing marks the check failed even when the other one is good: the title shows
// both addresses with the failed mark, the tip the first failed part's why. The next check
// that succeeds for both brings the designed look back.
TEST_F(Ipv6Watch, EitherFamilyFailingShowsTheFailedStateUntilBothSucceed) {
    struct Case {
        JobKind failing;
        IpQueryResult result;
        const char16_t* why;
    };
    IpQueryResult notFound;
    notFound.reason = QueryReason::NotFound;
    // The cases let each family fail in two ways, so the reason in the tip is seen to come from
    // the part that failed.
    const Case cases[] = {{JobKind::Check6, IpQueryResult{}, kWhyNoPage},
                          {JobKind::Check6, notFound, kWhyNotFound},
                          {JobKind::Check, notFound, kWhyNotFound},
                          {JobKind::Check, IpQueryResult{}, kWhyNoPage}};
    const std::u16string shown = std::u16string(kV4) + u" | " + kV6Old;
    for (const Case& c : cases) {
        // The recorders are emptied for each case, so the sizes checked below belong to one failed
        // check and the good one after it.
        for (auto* v : {&effects.failed, &effects.tips, &effects.titles, &effects.balloons}) {
            v->clear();
        }
        effects.checks.clear();
        engine.StartQuery();
        engine.OnIpQueryDone(JobKind::Check, c.failing == JobKind::Check ? c.result : Found(kV4));
        // After the first result the outcome of the check is still open. Even when IPv4 is the one
        // that failed, nothing is shown before the IPv6 part has ended too.
        EXPECT_TRUE(effects.failed.empty()) << "shown when the check ends";
        engine.OnIpQueryDone(JobKind::Check6,
                             c.failing == JobKind::Check6 ? c.result : Found(kV6Old));
        // The distance from the start of the array is the index of the case, printed with a
        // failure. It relies on c being a reference into cases; a copy would give a meaningless
        // distance.
        const auto at = &c - cases;
        EXPECT_EQ(effects.checks, std::vector<bool>{false}) << at;
        EXPECT_EQ(effects.failed, std::vector<std::u16string>{shown}) << at;
        ASSERT_EQ(effects.tips.size(), 1u) << at;
        // Calling rfind with position 0 tests whether the tip starts with this text. Start and end
        // are compared separately to leave out the time between them, which is not fixed here.
        EXPECT_EQ(effects.tips[0].rfind(shown + u"\n上次检测失败 (", 0), 0u) << at;
        const std::u16string tail = std::u16string(u"): ") + c.why;
        ASSERT_GE(effects.tips[0].size(), tail.size()) << at;
        EXPECT_EQ(effects.tips[0].substr(effects.tips[0].size() - tail.size()), tail) << at;
        EXPECT_TRUE(effects.titles.empty()) << at;

        engine.StartQuery();
        // The good check is answered in the opposite order, so coming back from the failed state
        // does not depend on which family ends last.
        engine.OnIpQueryDone(JobKind::Check6, Found(kV6Old));
        engine.OnIpQueryDone(JobKind::Check, Found(kV4));
        EXPECT_EQ(effects.checks, (std::vector<bool>{false, true})) << at;
        EXPECT_EQ(effects.titles, std::vector<std::u16string>{shown}) << at;
        // The title is shown again with an empty balloon, because no address changed and there is
        // nothing to announce.
        EXPECT_EQ(effects.balloons, std::vector<std::u16string>{u""}) << at;
        EXPECT_EQ(effects.failed.size(), 1u) << at;
    }
}

TEST_F(Ipv6Watch, TheIPv6MailFillsTheTemplatesWithTheIPv6Addresses) {
    // With the command on, the address would be stored at once; switching it off leaves the mail
    // as the only report, so storing has to wait for it.
    settings.bExec = false;
    settings.bSendEmail = true;
    settings.strContent = u"@OLDIP -> @NEWIP";
    engine.StartQuery();
    engine.OnIpQueryDone(JobKind::Check, Found(kV4));
    engine.OnIpQueryDone(JobKind::Check6, Found(kV6New));
    ASSERT_EQ(effects.mails.size(), 1u);
    EXPECT_EQ(effects.mails[0].kind, JobKind::Check6);
    EXPECT_EQ(effects.mails[0].job->strContent,
              std::u16string(kV6Old) + u" -> " + kV6New + u"\r\n\r\n" + kAppCaption);
    EXPECT_TRUE(effects.stored.empty()) << "stored when the mail was sent";
    // Both queries have ended, yet the check stays open until the IPv6 mail does.
    EXPECT_TRUE(effects.checks.empty());
    // The kind leads the result back to the IPv6 part, which stores the address under its own key
    // and then ends the check.
    engine.OnMailDone(JobKind::Check6, MailResult{true, kV6New});
    EXPECT_EQ(effects.stored, std::vector<std::u16string>{u"LastIP6=2400:cb00::2"});
    EXPECT_EQ(effects.checks, std::vector<bool>{true});
}

TEST_F(Ipv6Watch, WithTheWatchOffOnlyIPv4IsAskedAndNothingOfIPv6Shows) {
    settings.bIPv6 = false;
    engine.StartQuery();
    ASSERT_EQ(effects.queries.size(), 1u);
    engine.OnIpQueryDone(JobKind::Check, Found(u"203.0.113.9"));
    EXPECT_EQ(effects.checks, std::vector<bool>{true});
    ASSERT_EQ(effects.runs.size(), 1u);
    // The environment has three entries instead of the six that are passed with the watch on.
    EXPECT_EQ(effects.runs[0].environment.size(), 3u);
    EXPECT_EQ(effects.titles, std::vector<std::u16string>{u"203.0.113.9"});
    // With a single family the balloon does not name it; the "IPv4: " in front appears only when
    // both are watched.
    EXPECT_EQ(effects.balloons,
              std::vector<std::u16string>{u"新IP: 203.0.113.9\n原IP: 198.51.100.1"});
    EXPECT_TRUE(effects.failed.empty());
}

TEST_F(Ipv6Watch, TheAddressCheckRefusesWhatIsNotGlobalUnicastWithItsReason) {
    settings.bCheckIP = true;
    settings.bExec = false;
    engine.StartQuery();
    engine.OnIpQueryDone(JobKind::Check, Found(kV4));
    // The address fd00::1 is well formed but unique local: its first byte, 0xfd, starts with the
    // bits 111, while 2000::/3 needs 001. It differs from the reported address, yet the refusal
    // comes before any report, so nothing is stored.
    engine.OnIpQueryDone(JobKind::Check6, Found(u"fd00::1"));
    EXPECT_EQ(effects.checks, std::vector<bool>{false});
    EXPECT_TRUE(Logged(u"IPv6地址检查失败: [fd00::1] 不是全球单播地址(2000::/3), 不予采用.\r\n"));
    EXPECT_TRUE(effects.stored.empty());
}

struct VerdictCase {
    const char16_t* text;
    Address6Verdict verdict;
};

TEST(AddressCheck6, GlobalUnicastOnly) {
    // Global means a first group from 2000 to 3fff, so 3fff:ffff:... is the last address to pass
    // and 4000::1 is just outside. Teredo (2001:0::/32) and documentation addresses
    // (2001:db8::/32) lie inside that range and need verdicts of their own. The NotIPv6 rows each
    // break one rule of the notation, such as a second "::", nine or seven groups, a lone colon at
    // an end, five digits in a group, or a space or newline around the text.
    const VerdictCase cases[] = {
        {u"2400:cb00::1", Address6Verdict::Global},
        {u"2a00:1450:4001:82a::200e", Address6Verdict::Global},
        {u"2002:cb00:7109::1", Address6Verdict::Global},  // 6to4
        {u"3fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", Address6Verdict::Global},
        {u"2001:0:4136:e378:8000:63bf:3fff:fdd2", Address6Verdict::Teredo},
        {u"2001:db8::5", Address6Verdict::Documentation},
        {u"2001:DB8:1:2:3:4:5:6", Address6Verdict::Documentation},
        {u"::1", Address6Verdict::NotGlobal},
        {u"::", Address6Verdict::NotGlobal},
        {u"fe80::1", Address6Verdict::NotGlobal},
        {u"fd12:3456::1", Address6Verdict::NotGlobal},
        {u"ff02::1", Address6Verdict::NotGlobal},
        {u"4000::1", Address6Verdict::NotGlobal},
        {u"203.0.113.7", Address6Verdict::NotIPv6},
        {u"2400:cb00::1::2", Address6Verdict::NotIPv6},
        {u"2400:cb00:1:2:3:4:5:6:7", Address6Verdict::NotIPv6},
        {u"2400:cb00:1:2:3:4:5", Address6Verdict::NotIPv6},
        {u"2400:cb00::1:", Address6Verdict::NotIPv6},
        {u":2400::1", Address6Verdict::NotIPv6},
        {u"2400:cb00::12345", Address6Verdict::NotIPv6},
        {u"2400:cb00::1\n", Address6Verdict::NotIPv6},
        {u" 2400:cb00::1", Address6Verdict::NotIPv6},
        {u"", Address6Verdict::NotIPv6},
        {u"2400:cb00::g", Address6Verdict::NotIPv6},
    };
    for (const VerdictCase& c : cases) {
        // The index identifies the failing row, counting from 0.
        EXPECT_EQ(CheckGlobalIPv6(c.text), c.verdict) << "case " << (&c - cases);
    }
}

TEST(AddressCheck6, TheTextReadsAsItsBytes) {
    std::array<std::uint8_t, 16> b{};
    ASSERT_TRUE(ParseIPv6(u"2400:cb00::12:3", b));
    // Four groups are written, so "::" stands for the other four, which are the eight zero bytes
    // from index 4 to 11. Each group gives two bytes with the high one first: 12 becomes 0x00 0x12
    // and 3 becomes 0x00 0x03.
    const std::array<std::uint8_t, 16> expected{0x24, 0, 0xcb, 0, 0, 0,    0, 0,
                                                0,    0, 0,    0, 0, 0x12, 0, 3};
    EXPECT_EQ(b, expected);
    // The same array is used again on purpose. Its last byte still holds 3 from the address
    // before, so the 0 expected below shows that the bytes covered by "::" are written and not
    // left as they were.
    ASSERT_TRUE(ParseIPv6(u"1::", b));
    // The group "1" fills bytes 0 and 1 as 0x00 0x01, so the value sits in the second byte.
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[15], 0);
}

}  // namespace
