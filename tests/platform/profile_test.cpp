/*
 * Checks the settings store in two layers. Profile works in memory: text is parsed, read or
 * changed by section and key, and serialized again, and the tests compare the exact bytes so that
 * a change touches nothing but its own line. ProfileFile puts the same calls on a file in a
 * temporary folder, where the tests look at permissions, links and leftover scratch files.
 * Failures to read or write are provoked in a child process, and the old file must come through
 * them unchanged.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/text.h"

namespace {

using plat::Profile;
using plat::ProfileFile;
using support::RunInChild;

TEST(Profile, NamesCompareWithoutRegardToCaseAndTheFirstCounts) {
    // Sections and keys are found after trimming and without regard to case: "[ EMAIL ]" answers
    // to "email" and the indented "Port" to "port". Of the two nminute lines the first wins, so
    // the answer is 5 and not 6.
    Profile p = Profile::Parse(
        "[Setting]\n"
        "NMINUTE=5\n"
        "nminute=6\n"
        "[setting]\n"
        "strFmt=second section\n"
        "[ EMAIL ]\n"
        "  Port = 26\n");
    EXPECT_EQ(p.GetInt(u"SETTING", u"nMinute", 10), 5);
    EXPECT_EQ(p.GetString(u"SETTING", u"strFmt", u"default"), u"default")
        << "only the first section of a name is read";
    EXPECT_EQ(p.GetInt(u"email", u"port", 25), 26);
    EXPECT_EQ(p.GetInt(u"EMAIL", u"bSendEmail", 7), 7);
    EXPECT_EQ(p.GetString(u"IP", u"LastIP", u"0.0.0.0"), u"0.0.0.0");
    // A failed Get must leave the caller's string alone, so that a default put there beforehand
    // survives.
    std::u16string value = u"untouched";
    EXPECT_FALSE(p.Get(u"IP", u"LastIP", value));
    EXPECT_EQ(value, u"untouched");
}

TEST(Profile, IntegersReadAsTheProfileFunctionsReadThem) {
    // Reading takes an optional sign and the digits after it, and stops at the first other
    // character: "15min" is 15 and "0x10" is 0. Text without a leading number is 0, not the
    // default. Numbers out of range are held at INT_MAX or INT_MIN. The quoted case loses its
    // quotes first and then its leading blank.
    struct Case {
        const char* stored;
        int expected;
    } cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+8", 8},
        {"15min", 15},
        {"1 2", 1},
        {"abc", 0},
        {"-", 0},
        {"0x10", 0},
        {"\" 42\"", 42},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"", 99},  // present but empty reads as the default, too
    };
    for (const Case& c : cases) {
        Profile p = Profile::Parse(std::string("[S]\nk=") + c.stored + "\n");
        EXPECT_EQ(p.GetInt(u"S", u"k", 99), c.expected) << c.stored;
    }
    Profile p;
    ASSERT_TRUE(p.SetInt(u"S", u"n", -5));
    // INT_MIN has no positive counterpart in an int, so writing it by negating first would
    // overflow.
    ASSERT_TRUE(p.SetInt(u"S", u"m", INT_MIN));
    EXPECT_EQ(p.Serialize(), "[S]\nn=-5\nm=-2147483648\n");
}

TEST(Profile, AFreshFileHoldsItsLinesInTheOrderOfFirstWriting) {
    Profile p;
    ASSERT_TRUE(p.SetInt(u"SETTING", u"bAutoRun", 1));
    ASSERT_TRUE(p.SetString(u"SETTING", u"strFmt", u"IP: [*]"));
    ASSERT_TRUE(p.SetInt(u"EMAIL", u"Port", 25));
    // SETTING already has another section after it, yet the new key must join its own section and
    // not the end of the text.
    ASSERT_TRUE(p.SetInt(u"SETTING", u"bExec", 0));
    ASSERT_TRUE(p.SetString(u"IP", u"LastIP", u"1.2.3.4"));
    // Writing a key again replaces the value where it stands, so bAutoRun stays the first line.
    ASSERT_TRUE(p.SetInt(u"SETTING", u"bAutoRun", 0));
    EXPECT_EQ(p.Serialize(),
              "[SETTING]\nbAutoRun=0\nstrFmt=IP: [*]\nbExec=0\n[EMAIL]\nPort=25\n[IP]\n"
              "LastIP=1.2.3.4\n");
}

TEST(Profile, EditsLeaveEveryOtherLineAsItWas) {
    // Mixes what an editor leaves behind: comments, an unknown key, a line without an equals sign,
    // blanks around the equals sign, and a last line without a line end.
    const std::string before =
        "; written by hand\r\n"
        "[SETTING]\r\n"
        "NMinute = 3\r\n"
        "myOwnKey=keep me\r\n"
        "\r\n"
        "# about the mail\r\n"
        "[EMAIL]\r\n"
        "strSmtp=smtp.example.org\r\n"
        "junk line without equals\r\n"
        "\r\n"
        "; trailer";
    Profile p = Profile::Parse(before);
    // Only the value changes: the spelling "NMinute" and the blanks around the equals sign stay,
    // although the caller writes the name differently.
    ASSERT_TRUE(p.SetInt(u"setting", u"nMinute", 10));
    // A new key goes in before the blank line that closes its section. Placed at the section's
    // very end it would come after "# about the mail" and part that comment from its heading.
    ASSERT_TRUE(p.SetInt(u"SETTING", u"bExec", 1));
    ASSERT_TRUE(p.SetInt(u"EMAIL", u"Port", 2525));
    // The section is new and goes last. The unfinished "; trailer" line must get its CR LF first,
    // or the heading would become part of the comment; the added lines take the file's CR LF too.
    ASSERT_TRUE(p.SetString(u"IP", u"LastIP", u"10.0.0.1"));
    EXPECT_EQ(p.Serialize(),
              "; written by hand\r\n"
              "[SETTING]\r\n"
              "NMinute = 10\r\n"
              "myOwnKey=keep me\r\n"
              "bExec=1\r\n"
              "\r\n"
              "# about the mail\r\n"
              "[EMAIL]\r\n"
              "strSmtp=smtp.example.org\r\n"
              "junk line without equals\r\n"
              "Port=2525\r\n"
              "\r\n"
              "; trailer\r\n"
              "[IP]\r\n"
              "LastIP=10.0.0.1\r\n");
    // Writing the same value again changes no byte.
    std::string once = p.Serialize();
    ASSERT_TRUE(p.SetInt(u"EMAIL", u"Port", 2525));
    EXPECT_EQ(p.Serialize(), once);
}

TEST(Profile, EveryValueReadsBackExactlyAndStaysOnItsLine) {
    // Each group threatens the round trip in its own way: blanks at the ends would be trimmed,
    // outer quotes stripped, line breaks could start a section or key of their own, and literal
    // backslashes could be taken for escapes. Unpaired surrogates have no valid UTF-8 form. The
    // string with a zero character gives its length, 3 + 1 + 6 = 10, because it would otherwise
    // end at the zero.
    const std::u16string values[] = {
        u"",
        u"plain",
        u"a b",
        u" leading",
        u"trailing ",
        u"  ",
        u"\"quoted\"",
        u"'single'",
        u"\"",
        u"\"half",
        u"a\"b\"c",
        u"line1\r\nline2\r\n",
        u"\n[IP]\nLastIP=6.6.6.6",
        u"\r[EMAIL]\rstrPwd=",
        u"C:\\temp\\new",
        u"\"C:\\temp\\new\"",
        u"[*]\\r\\n literal escapes",
        u"tab\there",
        u"\\",
        u"\"\\\"",
        u"x\\x41",
        u"\\u0041",
        u"\x01\x1f\x7f",
        std::u16string(u"nul\0inside", 10),
        u"您的IP地址是：[*]",
        u"😀 pair",
        u"lone \xD800 high",
        u"\xDC00",
        u"=starts with equals",
        u"; not a comment",
    };
    for (const std::u16string& v : values) {
        // The value under test replaces one in the middle of the text, so that damage to the line
        // after it shows in strSubject.
        Profile p = Profile::Parse("[EMAIL]\nstrContent=old\nstrSubject=after\n");
        ASSERT_TRUE(p.SetString(u"email", u"strContent", v));
        std::string bytes = p.Serialize();
        Profile back = Profile::Parse(bytes);
        EXPECT_EQ(back.GetString(u"EMAIL", u"strContent", u"absent"), v) << Utf8(v);
        EXPECT_EQ(back.GetString(u"EMAIL", u"strSubject", u"absent"), u"after") << Utf8(v);
        // Two of the values spell out a section and a key after a line break. Were they written
        // raw, LastIP or strPwd would be found here.
        EXPECT_EQ(back.GetString(u"IP", u"LastIP", u"absent"), u"absent") << Utf8(v);
        EXPECT_EQ(back.GetString(u"EMAIL", u"strPwd", u"absent"), u"absent") << Utf8(v);
        size_t lineBreaks = 0;
        for (char c : bytes) {
            lineBreaks += (c == '\n' || c == '\r') ? 1 : 0;
        }
        // One for the heading and one for each of the two keys; a fourth would mean that the value
        // broke out of its line.
        EXPECT_EQ(lineBreaks, 3u) << Utf8(v) << ": " << bytes;
    }
}

TEST(Profile, PlainValuesAreWrittenAsTheyStand) {
    Profile p;
    // These are backslashes followed by letters, not line breaks. Written without outer quotes,
    // the value needs no escaping.
    ASSERT_TRUE(p.SetString(u"SETTING", u"strFmt", u"IP:[*]\\r\\n"));
    ASSERT_TRUE(p.SetString(u"SETTING", u"strIPSource", u"http://ip.example.net/a b?c=\"d\""));
    // Real line breaks force the quoted form, with CR as \x0D and LF as \x0A. Within it a
    // backslash is doubled, so that it cannot be read as the start of an escape, while inner
    // quotes stay single because only the outer pair is removed on reading.
    ASSERT_TRUE(p.SetString(u"EMAIL", u"strContent", u"one\r\ntwo \\ \"three\""));
    // Needs quotes for its blanks alone, which would otherwise be trimmed on reading.
    ASSERT_TRUE(p.SetString(u"EMAIL", u"strSubject", u" pad "));
    EXPECT_EQ(p.Serialize(),
              "[SETTING]\nstrFmt=IP:[*]\\r\\n\nstrIPSource=http://ip.example.net/a b?c=\"d\"\n"
              "[EMAIL]\nstrContent=\"one\\x0D\\x0Atwo \\\\ \"three\"\"\nstrSubject=\" pad \"\n");
}

TEST(Profile, HandEditedValuesReadAsTheWindowsFunctionsReadThem) {
    // Blanks around a value go first, then one matching pair of outer quotes, single or double;
    // blanks within the quotes are kept. In d the \x is followed by a dot and not by hex digits,
    // so it is no escape.
    Profile p = Profile::Parse(
        "[S]\n"
        "a=  spaced out  \n"
        "b=\"  kept  \"\n"
        "c='single'\n"
        "d=\"C:\\Program Files\\Zembra\\x.exe\"\n"
        "e=\"C:\\tools\\run.exe\"\n"
        "f=no \"quotes\" dropped\n"
        "g=\"\n"
        "h=\"\"\n");
    EXPECT_EQ(p.GetString(u"S", u"a", u""), u"spaced out");
    EXPECT_EQ(p.GetString(u"S", u"b", u""), u"  kept  ");
    EXPECT_EQ(p.GetString(u"S", u"c", u""), u"single");
    EXPECT_EQ(p.GetString(u"S", u"d", u""), u"C:\\Program Files\\Zembra\\x.exe")
        << "a backslash that begins no escape keeps the text as it stands";
    EXPECT_EQ(p.GetString(u"S", u"e", u""), u"C:\\tools\\run.exe")
        << "letters after a backslash are no escapes: a Windows path stays a path";
    EXPECT_EQ(p.GetString(u"S", u"f", u""), u"no \"quotes\" dropped");
    // A lone quote has no partner and stays as text.
    EXPECT_EQ(p.GetString(u"S", u"g", u"x"), u"\"");
    // A key that is present with an empty value gives the empty string, not the default; GetInt
    // differs here and falls back to its default.
    EXPECT_EQ(p.GetString(u"S", u"h", u"x"), u"");
}

TEST(Profile, NamesThatCannotBeStoredAreRefused) {
    Profile p = Profile::Parse("[S]\nk=v\n");
    const std::string before = p.Serialize();
    // Each of these names would read back as something else: "a=b" would become key "a" with the
    // value "b=v", a bracket or line break would end the name early, a leading blank would be
    // trimmed and a semicolon would make the line a comment. Empty names are refused as well.
    EXPECT_FALSE(p.SetString(u"S", u"a=b", u"v"));
    EXPECT_FALSE(p.SetString(u"S]", u"k", u"v"));
    EXPECT_FALSE(p.SetString(u"S", u"k\nx", u"v"));
    EXPECT_FALSE(p.SetString(u"S\r", u"k", u"v"));
    EXPECT_FALSE(p.SetString(u"", u"k", u"v"));
    EXPECT_FALSE(p.SetString(u"S", u"", u"v"));
    EXPECT_FALSE(p.SetString(u"S", u" k", u"v"));
    EXPECT_FALSE(p.SetString(u"S", u";k", u"v"));
    // A refusal must come before anything is changed, so that no empty section or half a line is
    // left.
    EXPECT_EQ(p.Serialize(), before);
}

TEST(Profile, FilesOfTheWindowsProgramRead) {
    // CR LF and the ANSI code page, as the Windows program leaves the file.
    std::string ansi = "[SETTING]\r\nstrFmt=" + Ansi(u"您的IP地址是：[*]") +
                       "\r\nnMinute=5\r\n[EMAIL]\r\nstrSubject=" + Ansi(u"IP地址已改变") + "\r\n";
    Profile p = Profile::Parse(ansi);
    // No mark announces the code page here, so Parse has to settle for it from the bytes
    // themselves.
    EXPECT_EQ(p.GetString(u"SETTING", u"strFmt", u""), u"您的IP地址是：[*]");
    EXPECT_EQ(p.GetInt(u"SETTING", u"nMinute", 0), 5);
    EXPECT_EQ(p.GetString(u"EMAIL", u"strSubject", u""), u"IP地址已改变");
    // The first write turns the whole file into UTF-8, line ends kept.
    ASSERT_TRUE(p.SetString(u"IP", u"LastIP", u"1.2.3.4"));
    EXPECT_EQ(p.Serialize(), "[SETTING]\r\nstrFmt=" + Utf8(u"您的IP地址是：[*]") +
                                 "\r\nnMinute=5\r\n[EMAIL]\r\nstrSubject=" + Utf8(u"IP地址已改变") +
                                 "\r\n[IP]\r\nLastIP=1.2.3.4\r\n");

    // UTF-16 with its byte-order mark, either byte order.
    std::u16string text = u"[SETTING]\r\nstrFmt=您的[*]\r\n";
    // Both byte orders must give the same text, and both are written back as UTF-8 without a mark.
    for (const std::string& bytes : {"\xFF\xFE" + Utf16Le(text), "\xFE\xFF" + Utf16Be(text)}) {
        Profile u = Profile::Parse(bytes);
        EXPECT_EQ(u.GetString(u"SETTING", u"strFmt", u""), u"您的[*]");
        ASSERT_TRUE(u.SetInt(u"SETTING", u"nMinute", 7));
        EXPECT_EQ(u.Serialize(), "[SETTING]\r\nstrFmt=" + Utf8(u"您的[*]") + "\r\nnMinute=7\r\n");
    }

    // UTF-8 with a mark: read, and the mark kept.
    Profile m = Profile::Parse("\xEF\xBB\xBF[SETTING]\nstrFmt=" + Utf8(u"中文[*]") + "\n");
    EXPECT_EQ(m.GetString(u"SETTING", u"strFmt", u""), u"中文[*]");
    ASSERT_TRUE(m.SetInt(u"SETTING", u"bPop", 1));
    EXPECT_EQ(m.Serialize(), "\xEF\xBB\xBF[SETTING]\nstrFmt=" + Utf8(u"中文[*]") + "\nbPop=1\n");
}

TEST(ProfileFile, MissingFileReadsDefaultsAndTheFirstWriteCreatesItPrivate) {
    TempDir dir;
    ProfileFile file(dir.wfile("settings.ini"));
    EXPECT_EQ(file.GetProfileIntW(u"SETTING", u"nMinute", 10), 10);
    EXPECT_EQ(file.GetProfileStringW(u"IP", u"LastIP", u"0.0.0.0"), u"0.0.0.0");
    ASSERT_TRUE(file.WriteProfileStringW(u"IP", u"LastIP", u"8.8.4.4"));
    ASSERT_TRUE(file.WriteProfileIntW(u"SETTING", u"nMinute", 15));
    // The file is read while the ProfileFile still exists, so each write must have reached the
    // disk by itself and not wait for the destructor.
    EXPECT_EQ(ReadBytes(dir.file("settings.ini")), "[IP]\nLastIP=8.8.4.4\n[SETTING]\nnMinute=15\n");
    EXPECT_EQ(file.GetProfileIntW(u"setting", u"NMINUTE", 10), 15);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("settings.ini").c_str(), &st), 0);
    // Compared for equality, so any right for group or others fails the test.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(CountEntries(dir.path()), 1u) << "no scratch file is left behind";
}

TEST(ProfileFile, AnExistingFileIsMadePrivateAndALinkIsFollowed) {
    TempDir dir;
    WriteBytes(dir.file("real.ini"), "[EMAIL]\nstrPwd=abc\n");
    ::chmod(dir.file("real.ini").c_str(), 0644);
    // The target is relative and is resolved from the link's own folder, so the link works
    // wherever the temporary folder lies.
    ASSERT_EQ(::symlink("real.ini", dir.file("settings.ini").c_str()), 0);
    ProfileFile file(dir.wfile("settings.ini"));
    ASSERT_TRUE(file.WriteProfileStringW(u"EMAIL", u"strPwd", u"xyz"));
    struct stat st {};
    // lstat looks at the link itself. A write that moved a new file over the name settings.ini
    // would turn the link into a plain file and leave real.ini with the old password.
    ASSERT_EQ(::lstat(dir.file("settings.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(dir.file("real.ini")), "[EMAIL]\nstrPwd=xyz\n");
    ASSERT_EQ(::stat(dir.file("real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProfileFile, AFolderThatCannotBeWrittenLeavesTheFileWhole) {
    TempDir dir;
    const std::string before = "[SETTING]\nnMinute=3\nmine=1\n";
    WriteBytes(dir.file("settings.ini"), before);
    ::chmod(dir.file("settings.ini").c_str(), 0644);
    ::chmod(dir.path().c_str(), 0555);
    // With the folder at 0555 and the file at 0644, the old text can be read but no new entry can
    // be made beside it.
    ProfileFile file(dir.wfile("settings.ini"));
    // The child reports by number: 2 means that the file could not be read, 1 that the write
    // claimed success, and 0 that it was refused as expected.
    int result = RunInChild(
        [&] {
            if (file.GetProfileIntW(u"SETTING", u"nMinute", 0) != 3) {
                return 2;  // the file must still be readable
            }
            return file.WriteProfileIntW(u"SETTING", u"nMinute", 4) ? 1 : 0;
        },
        true);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(dir.file("settings.ini")), before);
    EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST(ProfileFile, AFullDiskLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string before = "[SETTING]\nnMinute=3\n";
    WriteBytes(dir.file("settings.ini"), before);
    ProfileFile file(dir.wfile("settings.ini"));
    // The file size limit stands in for a full disk: the write stops part way.
    int result = RunInChild(
        [&] {
            // The old text has 20 bytes and the new one would need 240, so the limit of 64 lets
            // the write begin but not finish.
            return file.WriteProfileStringW(u"EMAIL", u"strContent", std::u16string(200, u'x')) ? 1
                                                                                                : 0;
        },
        false, 64);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(dir.file("settings.ini")), before);
    EXPECT_EQ(CountEntries(dir.path()), 1u) << "the part-written scratch file is removed";
}

TEST(ProfileFile, AFileThatCannotBeReadIsNotReplaced) {
    TempDir dir;
    const std::string before = "[SETTING]\nmine=keep\n";
    WriteBytes(dir.file("settings.ini"), before);
    ::chmod(dir.file("settings.ini").c_str(), 0600);
    ::chmod(dir.path().c_str(), 0777);
    // The reverse of the read-only folder: anyone may create files here, but only the owner may
    // read this one. A write that took the unreadable file for a missing one could put a new file
    // in its place and lose "mine=keep".
    ProfileFile file(dir.wfile("settings.ini"));
    int result =
        RunInChild([&] { return file.WriteProfileIntW(u"SETTING", u"nMinute", 4) ? 1 : 0; }, true);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(dir.file("settings.ini")), before);
}

}  // namespace
