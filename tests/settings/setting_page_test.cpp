/*
 * Drives the settings page through its controls, as a user would, and checks what reaches its
 * values and its owner. UpdateData(false) shows the values in the controls; UpdateData(true) reads
 * them back in a fixed order, and the first value refused brings a message box and stops it. The
 * save and test buttons pass through pOwner, for which a recording fake stands in, and do nothing
 * while it is null. Most tests use the fixture's window, page and simulated user; the defaults and
 * the layout are checked without a window.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "settings/setting_page.h"
#include "settings_fixture.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

// Stands in for the program behind the page. Each test request becomes one line of text in calls,
// in the order of the clicks, so a single comparison covers all the values passed. A flag adds its
// word only when set: "ip URL FORMAT" without " checked" means bCheckIP was off.
struct FakeOwner : ISettingPageOwner {
    bool SaveSettings() override {
        ++saves;
        return saveResult;
    }
    void TestIpSource(const IpSourceSettings& s) override {
        calls.push_back(u"ip " + s.strIPSource + u" " + s.strFmt +
                        (s.bCheckIP ? u" checked" : u""));
    }
    void TestIpSource6(const Ipv6Settings& s, bool checkIP) override {
        calls.push_back(u"ip6 " + s.strIPSource6 + u" " + s.strFmt6 + (s.bIPv6 ? u" on" : u"") +
                        (checkIP ? u" checked" : u""));
    }
    void TestMail(const MailSettings& m) override {
        // The numbers are made as narrow text and widened character by character, which is enough
        // for digits: port 587 with security 1 gives "587 1".
        std::string p = std::to_string(m.Port) + " " + std::to_string(m.nSecurity);
        calls.push_back(u"mail " + m.strSmtp + u" " + std::u16string(p.begin(), p.end()) + u" " +
                        m.strUserName + u" " + m.strPwd + u" " + m.strRecvName + u" " +
                        m.strSubject + u" " + m.strContent);
    }
    void TestCommand(const CommandSettings& c) override { calls.push_back(u"exec " + c.strExec); }

    // What SaveSettings answers; a test sets it to false to see the page report a failed save.
    bool saveResult = true;
    int saves = 0;
    std::vector<std::u16string> calls;
};

using SettingPage = SettingsFixture;

// Values that pass every limit, shown in the controls.
void ShowValidValues(CSettingPage& page) {
    page.values.strIPSource = u"http://ip.example.net/ip2city.asp";
    page.values.strFmt = u"IP:[*]";
    page.values.nMinute = 10;
    page.values.strSmtp = u"smtp.example.org";
    page.values.Port = 25;
    page.values.strUserName = u"me@example.org";
    page.values.strPwd = u"pw";
    page.values.strRecvName = u"you@example.org";
    page.values.strExec = u"xdg-open";
    page.values.strContent = u"body";
    page.values.strSubject = u"subject";
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(page.UpdateData(false));
}

// The page holds a settings record of its own, which starts with the defaults until the
// load fills it.
TEST(SettingPageMembers, StartWithTheRecordsDefaults) {
    CSettingPage page;
    EXPECT_EQ(page.values.nMinute, 10);
    EXPECT_EQ(page.values.Port, 25);
    EXPECT_TRUE(page.values.bPop);
    EXPECT_EQ(page.values.strFmt, u"您的IP地址是：[*]");
    EXPECT_EQ(page.strNote, u"注: *代表IP地址,可以用\\r\\n代表回车换行,用\\t代表TAB键.");
    EXPECT_EQ(page.pOwner, nullptr);
    EXPECT_TRUE(page.values.strPwd.empty() && page.values.strSmtp.empty());
    EXPECT_FALSE(page.values.bSendEmail || page.values.bRunAtBoot || page.values.bAutoRun ||
                 page.values.bExec || page.values.bAlwaysReport);
    EXPECT_FALSE(page.UpdateData(false)) << "no window yet";
}

TEST_F(SettingPage, ShowsTheMembersAndLimitsTheEdits) {
    page.values.strIPSource = u"http://a/";
    page.values.strFmt = u"[*]";
    // Zero minutes and port 70000 would be refused when read back, but showing checks no range:
    // they appear as they are.
    page.values.nMinute = 0;
    page.values.Port = 70000;
    page.values.bSendEmail = 1;
    page.values.bPop = 1;
    page.values.strContent = u"line1\r\nline2";
    ASSERT_TRUE(page.UpdateData(false));
    EXPECT_EQ(Shown(IDC_IP_SOURCE), u"http://a/");
    EXPECT_EQ(Shown(IDC_MINUTE), u"0");
    EXPECT_EQ(Shown(IDC_PORT), u"70000");
    EXPECT_EQ(Shown(IDC_CONTENT), u"line1\r\nline2");
    EXPECT_EQ(Shown(IDC_NOTE), page.strNote) << "the note replaces the template's text";
    EXPECT_EQ(hwnd->IsDlgButtonChecked(IDC_SEND_EMAIL), 1);
    EXPECT_EQ(hwnd->IsDlgButtonChecked(IDC_POP), 1);
    EXPECT_EQ(hwnd->IsDlgButtonChecked(IDC_RUN_AT_BOOT), 0);
    struct Limit {
        int id;
        int chars;
    } limits[] = {{IDC_IP_SOURCE, 512},    {IDC_IP_FORMAT, 512}, {IDC_SMTP, 512},
                  {IDC_EXEC_COMMAND, 512}, {IDC_USER_NAME, 256}, {IDC_PASSWORD, 256},
                  {IDC_RECV_NAME, 256},    {IDC_CONTENT, 500},   {IDC_SUBJECT, 500}};
    for (const Limit& l : limits) {
        EXPECT_EQ(hwnd->GetLimitText(l.id), l.chars) << l.id;
        // 600 characters exceed each limit in the table, so the length left in the edit is the
        // limit itself. TypeText obeys the limit as a keyboard would, unlike Type.
        ui.TypeText(hwnd, l.id, std::u16string(600, u'x'));
        EXPECT_EQ(Shown(l.id).size(), static_cast<size_t>(l.chars)) << l.id;
    }
    // Typing past a limit is cut off without a message.
    EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST_F(SettingPage, ThePasswordEditMasksItsText) {
    const plat::DialogTemplate& t = SettingPageTemplate();
    EXPECT_EQ(t.id, 129);
    EXPECT_TRUE(t.child);
    for (const plat::ControlTemplate& c : t.controls) {
        if (c.id == IDC_PASSWORD) {
            EXPECT_TRUE(c.style & plat::kEsPassword);
        } else if (c.kind == plat::ControlKind::Edit) {
            // The other edits must show their text, so a style copied to the wrong control is
            // noticed too.
            EXPECT_FALSE(c.style & plat::kEsPassword) << c.id;
        }
    }
}

TEST_F(SettingPage, RefusesValuesOutsideTheLimitsWithThePlatformsMessage) {
    // Two messages are told apart for the numbers: an integer outside the range names the range,
    // while text that is no integer gets the other one. 99999999999 belongs to the second kind, as
    // it does not fit 32 bits. Blanks around a number and a leading plus are accepted. For texts
    // the limit itself passes and one character more does not: 512 against 513.
    struct Case {
        int id;
        std::u16string text;
        const char16_t* message;  // null: accepted
    } cases[] = {
        {IDC_MINUTE, u"0", u"请输入一个介于 1 和 1000000 之间的整数."},
        {IDC_MINUTE, u"1000001", u"请输入一个介于 1 和 1000000 之间的整数."},
        {IDC_MINUTE, u"", u"请输入一个整数."},
        {IDC_MINUTE, u"ten", u"请输入一个整数."},
        {IDC_MINUTE, u"12x", u"请输入一个整数."},
        {IDC_MINUTE, u"99999999999", u"请输入一个整数."},
        {IDC_MINUTE, u" 1000000 ", nullptr},
        {IDC_MINUTE, u"+1", nullptr},
        {IDC_PORT, u"65536", u"请输入一个介于 1 和 65535 之间的整数."},
        {IDC_PORT, u"0", u"请输入一个介于 1 和 65535 之间的整数."},
        {IDC_PORT, u"-25", u"请输入一个介于 1 和 65535 之间的整数."},
        {IDC_PORT, u"65535", nullptr},
        {IDC_PORT, u"1", nullptr},
        {IDC_IP_SOURCE, std::u16string(513, u'a'), u"请输入不超过 512 个字符."},
        {IDC_IP_FORMAT, std::u16string(513, u'*'), u"请输入不超过 512 个字符."},
        {IDC_IP_FORMAT, std::u16string(512, u'*'), nullptr},
        {IDC_SMTP, std::u16string(513, u's'), u"请输入不超过 512 个字符."},
        {IDC_USER_NAME, std::u16string(257, u'u'), u"请输入不超过 256 个字符."},
        {IDC_PASSWORD, std::u16string(257, u'p'), u"请输入不超过 256 个字符."},
        {IDC_RECV_NAME, std::u16string(257, u'r'), u"请输入不超过 256 个字符."},
        {IDC_EXEC_COMMAND, std::u16string(513, u'e'), u"请输入不超过 512 个字符."},
        {IDC_CONTENT, std::u16string(501, u'c'), u"请输入不超过 500 个字符."},
        {IDC_SUBJECT, std::u16string(501, u's'), u"请输入不超过 500 个字符."},
        {IDC_SUBJECT, std::u16string(500, u's'), nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from valid values again, so only the control typed into can be refused.
        ShowValidValues(page);
        // The list of boxes grows over the cases, so each case compares with the count before it.
        size_t boxes = ui.MessageBoxes().size();
        Type(c.id, c.text);  // set as a load would, past the edit's limit
        EXPECT_EQ(page.UpdateData(true), c.message == nullptr) << c.id;
        std::vector<std::u16string> shown = ui.MessageBoxes();
        if (c.message) {
            // Exactly one new box; stopping here also keeps back() from being called on an empty
            // list.
            ASSERT_EQ(shown.size(), boxes + 1) << c.id;
            EXPECT_EQ(shown.back(), c.message) << c.id;
        } else {
            EXPECT_EQ(shown.size(), boxes) << c.id;
        }
    }
}

TEST_F(SettingPage, TheFirstRefusedValueStopsTheExchange) {
    // The steps noted below are the order in which the page reads its controls, not the order of
    // typing.
    ShowValidValues(page);
    Type(IDC_IP_SOURCE, u"http://new/");   // step 1, before the refusal
    ui.ClickButton(hwnd, IDC_SEND_EMAIL);  // step 6, after it
    Type(IDC_MINUTE, u"0");                // step 5
    Type(IDC_PORT, u"99999");              // step 8: not reached
    Type(IDC_SMTP, u"new.smtp");
    EXPECT_FALSE(page.UpdateData(true));
    // One message only, though the port is out of range as well: reading ended at the minutes.
    EXPECT_EQ(ui.MessageBoxes(),
              std::vector<std::u16string>{u"请输入一个介于 1 和 1000000 之间的整数."});
    EXPECT_EQ(page.values.strIPSource, u"http://new/");
    EXPECT_EQ(page.values.nMinute, 0) << "the refused value itself was taken";
    // From here on the values come after the refused one in the exchange and keep what they had,
    // though their controls show something else.
    EXPECT_EQ(page.values.bSendEmail, 0);
    EXPECT_EQ(page.values.strSmtp, u"smtp.example.org");
    EXPECT_EQ(page.values.Port, 25);

    // The controls still hold what was typed before. Once the two numbers are mended, the mail
    // server and the check box get through without being entered again.
    Type(IDC_MINUTE, u"5");
    Type(IDC_PORT, u"2525");
    EXPECT_TRUE(page.UpdateData(true));
    EXPECT_EQ(page.values.bSendEmail, 1);
    EXPECT_EQ(page.values.strSmtp, u"new.smtp");
    EXPECT_EQ(page.values.Port, 2525);
}

TEST_F(SettingPage, SaveShowsItsResultForASecond) {
    FakeOwner owner;
    ui.ClickButton(hwnd, IDC_SAVE);
    EXPECT_EQ(owner.saves, 0) << "no owner yet: nothing happens";
    // This is the template's own text, which lacks the final full stop of strNote: the click has
    // not written the note.
    EXPECT_EQ(Shown(IDC_NOTE), u"注: *代表IP地址,可以用\\r\\n代表回车换行,用\\t代表TAB键");

    page.pOwner = &owner;
    ui.ClickButton(hwnd, IDC_SAVE);
    EXPECT_EQ(owner.saves, 1);
    EXPECT_EQ(Shown(IDC_NOTE), u"保存成功.");
    // The note returns by a timer, which fires only while messages are pumped. Five seconds leave
    // room for a slow machine.
    ASSERT_TRUE(ui.PumpUntil([&] { return Shown(IDC_NOTE) == kSettingNote; }, 5s));
    EXPECT_EQ(page.strNote, kSettingNote);

    owner.saveResult = false;
    ui.ClickButton(hwnd, IDC_SAVE);
    EXPECT_EQ(Shown(IDC_NOTE), u"保存失败,详情请查看日志.");
    // The result stands in the member as well as in the control, so a later UpdateData(false)
    // would show the same text.
    EXPECT_EQ(page.strNote, u"保存失败,详情请查看日志.");
    ASSERT_TRUE(ui.PumpUntil([&] { return Shown(IDC_NOTE) == kSettingNote; }, 5s));
    // The timer stopped itself: the note stays.
    hwnd->SetDlgItemTextW(IDC_NOTE, u"probe");
    // Longer than the second a result stays, so a timer still running would have replaced the
    // probe.
    ui.PumpFor(1500ms);
    EXPECT_EQ(Shown(IDC_NOTE), u"probe");
}

TEST_F(SettingPage, EnterAndEscapeDoNothing) {
    FakeOwner owner;
    page.pOwner = &owner;
    // In a dialog these keys usually mean OK and Cancel, which would close the window. The page
    // must survive both and tell its owner nothing.
    ui.PressEnter(hwnd);
    ui.PressEscape(hwnd);
    EXPECT_TRUE(ui.IsWindow(hwnd));
    EXPECT_EQ(owner.saves, 0);
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(SettingPage, TheTestsUseThePagesValuesEvenWhenOneIsRefused) {
    FakeOwner owner;
    ShowValidValues(page);
    ui.ClickButton(hwnd, IDC_TEST_IP_SOURCE);
    EXPECT_TRUE(ui.MessageBoxes().empty()) << "without an owner the values are not taken";
    ui.ClickButton(hwnd, IDC_TEST_MAIL);
    EXPECT_TRUE(ui.MessageBoxes().empty());
    EXPECT_TRUE(owner.calls.empty());

    page.pOwner = &owner;
    Type(IDC_IP_FORMAT, u"now:[*]");
    Type(IDC_PORT, u"587");
    Type(IDC_EXEC_COMMAND, u"gedit");
    Type(IDC_MINUTE, u"0");  // refused: the exchange stops before the port and the rest
    ui.ClickButton(hwnd, IDC_TEST_IP_SOURCE);
    ui.ClickButton(hwnd, IDC_TEST_MAIL);
    ui.ClickButton(hwnd, IDC_TEST_COMMAND);
    // Each of the three clicks reads the controls anew and so meets the refused minutes again; the
    // request goes to the owner all the same.
    EXPECT_EQ(ui.MessageBoxes().size(), 3u);
    ASSERT_EQ(owner.calls.size(), 3u);
    // The format is read before the minutes, so the new one is already in use.
    EXPECT_EQ(owner.calls[0], u"ip http://ip.example.net/ip2city.asp now:[*]");
    // Port 25 is the old value: the 587 in the control lies behind the refusal, as does the new
    // command below.
    EXPECT_EQ(owner.calls[1],
              u"mail smtp.example.org 25 0 me@example.org pw you@example.org subject body");
    EXPECT_EQ(owner.calls[2], u"exec xdg-open");

    // With valid minutes the exchange runs to its end, and the port and command typed earlier now
    // take effect.
    Type(IDC_MINUTE, u"3");
    ui.ClickButton(hwnd, IDC_SECURITY_STARTTLS);  // chosen, not saved
    ui.ClickButton(hwnd, IDC_TEST_MAIL);
    ui.ClickButton(hwnd, IDC_TEST_COMMAND);
    EXPECT_EQ(owner.calls[3],
              u"mail smtp.example.org 587 1 me@example.org pw you@example.org subject body");
    EXPECT_EQ(owner.calls[4], u"exec gedit");
    EXPECT_EQ(owner.saves, 0) << "a test saves nothing";
}

// No two controls of the settings page overlap, the group boxes apart, which hold the
// others; each lies inside the page.
TEST(SettingPageTemplate, NoTwoControlsOverlap) {
    const plat::DialogTemplate& tmpl = SettingPageTemplate();
    // True when the two rectangles share some area. The comparisons are strict, so controls that
    // only touch do not count: with one at x 0 and 10 wide and the next at x 10, 10 < 10 fails.
    auto inside = [](const plat::ControlTemplate& a, const plat::ControlTemplate& b) {
        return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
    };
    for (size_t i = 0; i < tmpl.controls.size(); ++i) {
        const plat::ControlTemplate& a = tmpl.controls[i];
        // Checked before the group boxes are skipped, so they too must lie inside the page. A
        // control may have no text, hence the empty string in the message.
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.cx <= tmpl.cx && a.y + a.cy <= tmpl.cy)
            << Utf8(a.text ? a.text : u"");
        if (a.kind == plat::ControlKind::GroupBox) {
            continue;
        }
        // Starting behind i compares each pair once and no control with itself.
        for (size_t j = i + 1; j < tmpl.controls.size(); ++j) {
            const plat::ControlTemplate& b = tmpl.controls[j];
            if (b.kind != plat::ControlKind::GroupBox) {
                EXPECT_FALSE(inside(a, b)) << a.id << " " << Utf8(a.text ? a.text : u"") << " and "
                                           << b.id << " " << Utf8(b.text ? b.text : u"");
            }
        }
    }
}

}  // namespace
