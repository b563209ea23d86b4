// The settings by name, as the configuration command and the web page use them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "settings/password.h"
#include "settings/setting_page.h"
#include "settings/settings_help.h"
#include "settings/settings_schema.h"
#include "settings/settings_store.h"
#include "settings_fixture.h"

namespace {

using namespace testing_support;

// Looks a setting up by name for the tests below. A name that is not found fails the test without
// ending it, and the first row is returned instead, so the reference is valid either way.
const SettingRow& Row(std::u16string_view name) {
    const SettingRow* row = nullptr;
    EXPECT_EQ(FindSetting(name, row), SettingLookup::Found) << Utf8(std::u16string(name));
    return row ? *row : SettingRows().front();
}

// The list is one sequence across the sections, not section by section: SETTING.bExec follows the
// first EMAIL keys, and the four IPv6 keys come last. Keys that a save adds to a section of the
// file come in this order too.
TEST(SettingsSchema, ListsEveryKeyOfSettingsIniOnceInTheFilesOrder) {
    std::vector<std::u16string> names;
    std::set<std::u16string> unique;
    for (const SettingRow& row : SettingRows()) {
        names.push_back(SettingName(row));
        unique.insert(SettingName(row));
    }
    const std::vector<std::u16string> expected = {u"SETTING.bAutoRun",   u"SETTING.bAlwaysReport",
                                                  u"SETTING.bPop",       u"SETTING.strIPSource",
                                                  u"SETTING.strFmt",     u"SETTING.nMinute",
                                                  u"EMAIL.bSendEmail",   u"EMAIL.strSmtp",
                                                  u"EMAIL.Port",         u"EMAIL.strUserName",
                                                  u"EMAIL.strPwd",       u"EMAIL.strRecvName",
                                                  u"EMAIL.strContent",   u"EMAIL.strSubject",
                                                  u"SETTING.bExec",      u"SETTING.strExec",
                                                  u"SETTING.bCheckIP",   u"EMAIL.nSecurity",
                                                  u"SETTING.nFailAlert", u"IP.LastIP",
                                                  u"SETTING.bIPv6",      u"SETTING.strIPSource6",
                                                  u"SETTING.strFmt6",    u"IP.LastIP6"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(unique.size(), names.size());
}

// A lookup takes "SECTION.key" or the key alone, and letter case does not matter:
// "setting.NMINUTE" and "NMinute" both give the row whose key is "nMinute".
TEST(SettingsSchema, FindsByFullNameOrBareKeyInAnyLetterCase) {
    const SettingRow* row = nullptr;
    for (std::u16string_view name :
         {u"SETTING.nMinute", u"nMinute", u"setting.NMINUTE", u"NMinute"}) {
        row = nullptr;
        ASSERT_EQ(FindSetting(name, row), SettingLookup::Found) << Utf8(std::u16string(name));
        EXPECT_EQ(row->key, u"nMinute");
    }
    // The pointer is cleared once, before the loop, so the null check in each round also shows
    // that a failed lookup leaves the caller's pointer alone.
    row = nullptr;
    // Near misses: a key under the wrong section, a key with a letter too many, and names that
    // lack a part beside the dot. bRunAtBoot is a field of AppSettings but has no row, as the
    // autostart entry decides it.
    for (std::u16string_view name :
         {u"EMAIL.nMinute", u"nMinutes", u"", u".", u"SETTING.", u".nMinute", u"bRunAtBoot"}) {
        EXPECT_EQ(FindSetting(name, row), SettingLookup::Unknown) << Utf8(std::u16string(name));
        EXPECT_EQ(row, nullptr);
    }
}

TEST(SettingsSchema, OnlyThePasswordIsSecretAndItIsNeverGivenOut) {
    AppSettings s;
    s.strPwd = u"secret";
    for (const SettingRow& row : SettingRows()) {
        // The comparison holds both ways: strPwd has to be secret, and a row other than strPwd
        // must not be.
        EXPECT_EQ(IsSecret(row), row.key == u"strPwd") << Utf8(SettingName(row));
        if (IsSecret(row)) {
            EXPECT_EQ(SettingText(row, s), u"");
        }
    }
}

TEST(SettingsSchema, GivesValuesAndDefaultsAsText) {
    AppSettings s;
    EXPECT_EQ(SettingText(Row(u"nMinute"), s), u"10");
    EXPECT_EQ(SettingText(Row(u"bPop"), s), u"1");
    EXPECT_EQ(SettingText(Row(u"bExec"), s), u"0");
    EXPECT_EQ(SettingText(Row(u"LastIP"), s), u"0.0.0.0");
    EXPECT_EQ(SettingText(Row(u"nSecurity"), s), u"0") << "port 25 speaks plain";
    EXPECT_EQ(SettingDefaultText(Row(u"strFmt")), u"您的IP地址是：[*]");
    EXPECT_EQ(SettingDefaultText(Row(u"Port")), u"25");
    s.nMinute = 42;
    s.bCheckIP = true;
    EXPECT_EQ(SettingText(Row(u"SETTING.nMinute"), s), u"42");
    EXPECT_EQ(SettingText(Row(u"bCheckIP"), s), u"1");
}

// A value set by name passes the page's check or is refused with the page's text, and
// the value stays as it was.
TEST(SettingsSchema, SetsAValueUnderThePagesCheckOrGivesItsRefusal) {
    // Each case starts from the defaults, so after a refusal the default is what remains: "0" is
    // refused for nMinute, which stays at 10. Blanks around a number are ignored, so " 1000000 "
    // sets the upper limit. A limit is itself allowed: strSubject takes 500 characters but not
    // 501.
    struct Case {
        const char16_t* name;
        std::u16string text;
        std::u16string refusal;  // empty: set
        std::u16string after;    // the value's text afterwards
    } const cases[] = {
        {u"nMinute", u"15", u"", u"15"},
        {u"nMinute", u" 1000000 ", u"", u"1000000"},
        {u"nMinute", u"0", u"请输入一个介于 1 和 1000000 之间的整数.", u"10"},
        {u"nMinute", u"-7", u"请输入一个介于 1 和 1000000 之间的整数.", u"10"},
        {u"nMinute", u"abc", u"请输入一个整数.", u"10"},
        {u"nMinute", u"", u"请输入一个整数.", u"10"},
        {u"Port", u"65536", u"请输入一个介于 1 和 65535 之间的整数.", u"25"},
        {u"Port", u"1", u"", u"1"},
        {u"bPop", u"0", u"", u"0"},
        {u"bPop", u"2", u"请输入一个介于 0 和 1 之间的整数.", u"1"},
        {u"bPop", u"yes", u"请输入一个整数.", u"1"},
        {u"nSecurity", u"2", u"", u"2"},
        {u"nSecurity", u"3", u"请输入一个介于 0 和 2 之间的整数.", u"0"},
        {u"strSubject", std::u16string(500, u's'), u"", std::u16string(500, u's')},
        {u"strSubject", std::u16string(501, u's'), u"请输入不超过 500 个字符.",
         u"@HOSTNAME:IP地址已改变 - by Zembra"},
        {u"strIPSource", std::u16string(513, u'a'), u"请输入不超过 512 个字符.", kDefaultIPSource},
        {u"strSmtp", u"mail.example.org", u"", u"mail.example.org"},
    };
    for (const Case& c : cases) {
        AppSettings s;
        const SettingRow& row = Row(c.name);
        EXPECT_EQ(SetSettingText(row, c.text, s), c.refusal) << Utf8(c.name) << " " << Utf8(c.text);
        EXPECT_EQ(SettingText(row, s), c.after) << Utf8(c.name) << " " << Utf8(c.text);
    }
    // The password is checked apart from the table because SettingText does not give it back, so
    // the field itself is compared.
    AppSettings s;
    EXPECT_EQ(SetSettingText(Row(u"strPwd"), std::u16string(257, u'p'), s),
              u"请输入不超过 256 个字符.");
    EXPECT_EQ(SetSettingText(Row(u"EMAIL.strPwd"), u"pw", s), u"");
    EXPECT_EQ(s.strPwd, u"pw");
}

// Every row the page shows has its control in the page's template, of the kind that
// shows it.
TEST(SettingsSchema, EveryRowOnThePageHasItsControl) {
    const plat::DialogTemplate& t = SettingPageTemplate();
    // Gives Label for an id the template lacks. No row below expects a Label, so a missing control
    // fails the comparison just as one of the wrong kind does.
    auto kindOf = [&](int id) {
        for (const plat::ControlTemplate& c : t.controls) {
            if (c.id == id) {
                return c.kind;
            }
        }
        return plat::ControlKind::Label;
    };
    for (const SettingRow& row : SettingRows()) {
        // The rows without a control are named here, so another row that leaves the page fails the
        // test until it is added.
        if (!OnPage(row)) {
            EXPECT_TRUE(row.key == u"LastIP" || row.key == u"LastIP6" || row.key == u"nFailAlert")
                << Utf8(SettingName(row));
            continue;
        }
        switch (row.kind) {
            case SettingKind::Flag:
                EXPECT_EQ(kindOf(row.control), plat::ControlKind::CheckBox) << row.control;
                break;
            case SettingKind::Choice:
                // The buttons of a choice have consecutive ids, the row's control plus the value:
                // a range of 0 to 2 needs radio buttons at control, control + 1 and control + 2.
                for (int v = row.min; v <= row.max; ++v) {
                    EXPECT_EQ(kindOf(row.control + v), plat::ControlKind::RadioButton) << v;
                }
                break;
            default:
                EXPECT_EQ(kindOf(row.control), plat::ControlKind::Edit) << row.control;
        }
    }
}

// --help lists every key with what it takes and its default; the manual page names each.
TEST(SettingsSchema, HelpAndManualListEveryKey) {
    const std::string help = SettingsHelp();
    // The match takes in the line break and the padding, so the layout of the help is checked
    // along with its words.
    EXPECT_NE(help.find("\n  SETTING.nMinute       1 to 1000000, default 10\n"), std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  EMAIL.strPwd          up to 256 characters, kept enciphered"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  EMAIL.nSecurity       0 to 2, default: follows the port\n"),
              std::string::npos)
        << help;
    EXPECT_NE(
        help.find("\n  IP.LastIP             text, default 0.0.0.0; written by each report\n"),
        std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  SETTING.nFailAlert    0 to 1000000, default 6\n"), std::string::npos)
        << help;
    const char* source = std::getenv("ZEMBRA_SOURCE_DIR");
    // This has to end the test on failure, since building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(source, nullptr);
    const std::string manual = ReadBytes(std::string(source) + "/packaging/zembra.1.in");
    for (const SettingRow& row : SettingRows()) {
        const std::string name = Utf8(SettingName(row));
        // The space after the name keeps a longer key from standing in for a shorter one:
        // "IP.LastIP6" does not satisfy a search for "IP.LastIP ". In the manual the line break
        // after the bare key does the same.
        EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name;
        EXPECT_NE(manual.find("\n.B " + Utf8(std::u16string(row.key)) + "\n"), std::string::npos)
            << name;
    }
}

using SettingsByName = SettingsFixture;

// Without the page: read, set by name, check as a save does, write, and read back.
TEST_F(SettingsByName, ReadSetCheckAndWriteWithoutThePage) {
    WriteBytes(File(), "[SETTING]\nnMinute=7\n[IP]\nLastIP=1.2.3.4\n");
    AppSettings s;
    ASSERT_TRUE(ReadSettings(profile, s));
    EXPECT_EQ(s.nMinute, 7);
    // Turning mail on is accepted here because SetSettingText looks at one value at a time.
    // Whether the values fit together is for SettingsRefusal to say, and it refuses until the mail
    // fields are filled.
    EXPECT_EQ(SetSettingText(Row(u"bSendEmail"), u"1", s), u"");
    EXPECT_EQ(std::u16string(SettingsRefusal(s)), u"配置保存失败, email设置都是必填项.\r\n");
    for (auto [name, value] : {std::pair{u"strSmtp", u"s"},
                               {u"strUserName", u"u"},
                               {u"strPwd", u"秘密"},
                               {u"strRecvName", u"r"}}) {
        EXPECT_EQ(SetSettingText(Row(name), value, s), u"");
    }
    EXPECT_EQ(SettingsRefusal(s), nullptr);
    ASSERT_TRUE(WriteSettings(profile, s));
    const std::string bytes = ReadBytes(File());
    EXPECT_EQ(bytes.find(Utf8(u"秘密")), std::string::npos);
    // Enciphering the same password again has to give the same text, or the stored line could not
    // be found this way.
    EXPECT_NE(bytes.find("strPwd=" + Utf8(EncryptPassword(u"秘密")) + "\n"), std::string::npos);
    // rfind at position 0 is a "starts with" test. nMinute stays on the line where it was, and the
    // keys the file lacked follow it, beginning with bAutoRun.
    EXPECT_EQ(bytes.rfind("[SETTING]\nnMinute=7\nbAutoRun=0\n", 0), 0u) << bytes;
    AppSettings again;
    ASSERT_TRUE(ReadSettings(profile, again));
    EXPECT_EQ(again.strPwd, u"秘密");
    EXPECT_TRUE(again.bSendEmail);
    EXPECT_EQ(again.LastIP, u"1.2.3.4") << "the check cycle's key is not the page's to write";
    EXPECT_TRUE(LogLines().empty());
}

}  // namespace
