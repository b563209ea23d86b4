#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "textcodec/mail_charset.h"
#include "textmail.h"

namespace {

using std::chrono::sys_seconds;

// A mail whose Date and Message-ID are fixed, so the whole built text can be compared.
class FixedDateMail : public CTextMail {
  public:
    std::u16string GetDate() override { return u"Mon, 1 Mar 2021 09:05:03 -0000"; }
    std::u16string MakeMessageId() override { return u"1.2@zembra.test"; }
};

// Runs Build first, because the data and length describe its result, then copies exactly GetLength
// bytes.
std::string Built(CTextMail& mail) {
    mail.Build();
    return std::string(mail.GetData(), static_cast<std::size_t>(mail.GetLength()));
}

std::string Header(const std::string& to, const std::string& subject,
                   const std::string& subjectCharset = "GB2312",
                   const std::string& bodyCharset = "GB2312") {
    return "Date: Mon, 1 Mar 2021 09:05:03 -0000\r\n"
           "Message-ID: <1.2@zembra.test>\r\n"
           "From: <ip@example.cn>\r\n"
           "X-Mailer: Tavo SMTP\r\n"
           "Reply-To: <ip@example.cn>\r\n"
           "X-Priority: 3 (Normal)\r\n"
           "To: " +
           to +
           "\r\n"
           "Subject: =?" +
           subjectCharset + "?B?" + subject +
           "?=\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type:text/plain; charset=" +
           bodyCharset +
           "\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n";
}

TEST(MailDate, FormatsUtcWithEnglishNames) {
    struct Case {
        long long seconds;
        const char16_t* text;
    };
    // The day has no leading zero while the hours do. 1709251199 is the last second of a leap day,
    // one before 1 March 2024.
    const Case cases[] = {
        {1614589503, u"Mon, 1 Mar 2021 09:05:03 -0000"},
        {0, u"Thu, 1 Jan 1970 00:00:00 -0000"},
        {1709251199, u"Thu, 29 Feb 2024 23:59:59 -0000"},
        {1704024000, u"Sun, 31 Dec 2023 12:00:00 -0000"},
        {2147483648, u"Tue, 19 Jan 2038 03:14:08 -0000"},  // past the 32-bit clock
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMail::FormatDate(sys_seconds{std::chrono::seconds{c.seconds}}), c.text)
            << c.seconds;
    }
}

TEST(MailDate, GetDateIsTheCurrentTime) {
    auto now = [] {
        return CMail::FormatDate(
            std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    };
    CTextMail mail;
    // The second may tick over while GetDate runs, so the clock is read on both sides and either
    // reading is accepted.
    const std::u16string before = now();
    const std::u16string date = mail.GetDate();
    const std::u16string after = now();
    EXPECT_TRUE(date == before || date == after) << std::string(date.begin(), date.end());
}

TEST(TextMail, BuildsTheHeaderBlockAndBase64Text) {
    FixedDateMail mail;
    mail.strFrom = u"ip@example.cn";
    mail.arrRecipients = {u"a@example.cn", u"b@example.cn"};
    mail.strMailSubject = u"IP地址变了";
    mail.strBody = u"新地址：1.2.3.4\r\n旧地址：0.0.0.0\r\n";
    // In GB2312 each Chinese character, the wide colon included, takes two bytes. The subject is 2
    // + 4 * 2 = 10 bytes, so 16 Base64 characters; the body is 2 * (8 + 7 + 2) = 34 bytes, so 48.
    const std::string expected = Header("<a@example.cn>,<b@example.cn>", "SVC12Na3seTByw==") +
                                 "0MK12Na3o7oxLjIuMy40DQq+ybXY1rejujAuMC4wLjANCg==\r\n.\r\n";
    EXPECT_EQ(Built(mail), expected);
    // Building again replaces the text instead of appending to it.
    EXPECT_EQ(Built(mail), expected);
    // Build leaves the fields readable: the getters return the original text, not the encoded
    // form.
    EXPECT_EQ(mail.GetSubject(), u"IP地址变了");
    EXPECT_EQ(mail.GetFrom(), u"ip@example.cn");
}

TEST(TextMail, EdgesOfSubjectRecipientsAndBody) {
    std::string base64Of57;  // Base64 of 57 bytes "a"
    // Three bytes "aaa" encode to "YWFh", so 19 groups stand for 57 bytes and make a line of 76
    // characters.
    for (int i = 0; i < 19; ++i) {
        base64Of57 += "YWFh";
    }
    struct Case {
        const char* name;
        std::vector<std::u16string> recipients;
        std::u16string subject;
        std::u16string body;
        std::string expected;
    };
    // A full 76-character line brings its own line end, so the 57-byte body has one more CRLF
    // before the dot than an empty one. The 58th byte goes to the next line as "YQ==". The subject
    // of 60 bytes gives 80 characters and isn't wrapped.
    const Case cases[] = {
        {"empty subject, body and list", {}, u"", u"", Header("", "") + "\r\n.\r\n"},
        {"one recipient", {u"a@example.cn"}, u"", u"", Header("<a@example.cn>", "") + "\r\n.\r\n"},
        {"body of 57 bytes fills one line exactly",
         {},
         u"",
         std::u16string(57, u'a'),
         Header("", "") + base64Of57 + "\r\n\r\n.\r\n"},
        {"body of 58 bytes opens a second line",
         {},
         u"",
         std::u16string(58, u'a'),
         Header("", "") + base64Of57 + "\r\nYQ==\r\n.\r\n"},
        {"a long subject stays one encoded word",
         {},
         std::u16string(60, u'a'),
         u"",
         Header("", base64Of57 + "YWFh") + "\r\n.\r\n"},
    };
    for (const Case& c : cases) {
        FixedDateMail mail;
        mail.strFrom = u"ip@example.cn";
        mail.arrRecipients = c.recipients;
        mail.strMailSubject = c.subject;
        mail.strBody = c.body;
        EXPECT_EQ(Built(mail), c.expected) << c.name;
    }
}

// The bytes do not depend on the system's code page (the Windows suite runs this under
// code page 936 and 1252): GB2312 while it holds every character, GB18030 otherwise.
TEST(MailCharset, Gb2312WhereItFitsGb18030Elsewhere) {
    struct Case {
        std::u16string text;
        std::string bytes;
        const char16_t* charset;
    };
    const Case cases[] = {
        {u"", "", u"GB2312"},
        {u"IP 1.2.3.4", "IP 1.2.3.4", u"GB2312"},
        {u"IP地址变了", "IP\xb5\xd8\xd6\xb7\xb1\xe4\xc1\xcb", u"GB2312"},
        {u"镕", "\xe9\x46", u"GB18030"},  // GBK, not GB2312
        {u"€", "\xa2\xe3", u"GB18030"},
        {u"😀", "\x94\x39\xfc\x36", u"GB18030"},
        {u"한국", "\x83\x36\x84\x33\x82\x37\xf4\x30", u"GB18030"},
        // GB2312 gives these codes to other characters than GB18030 does.
        {u"—", "\xa1\xaa", u"GB18030"},
        {u"·", "\xa1\xa4", u"GB18030"},
        {u"ḿ", "\x81\x35\xf4\x37", u"GB18030"},
        {u"a\u0080b",
         "a\x81\x30\x81\x30"
         "b",
         u"GB18030"},
        {u"\u4dae", "\xfe\x9f", u"GB18030"},
        {u"\uffff", "\x84\x31\xa4\x39", u"GB18030"},
        {u"\U0010FFFF", "\xe3\x32\x9a\x35", u"GB18030"},
        // Half a surrogate pair stands for no character.
        {std::u16string{u'a', char16_t{0xD83D}, u'b'}, "a?b", u"GB2312"},
    };
    for (const Case& c : cases) {
        const MailText text = EncodeMailText(c.text);
        EXPECT_EQ(text.bytes, c.bytes) << testing::PrintToString(c.bytes);
        EXPECT_EQ(std::u16string(text.charset), c.charset) << testing::PrintToString(c.bytes);
    }
}

#ifdef _WIN32
// The run is under the code page it is meant for (ZEMBRA_EXPECT_ACP, 936 when unset).
TEST(MailCharset, RunsUnderTheIntendedCodePage) {
    const char* expected = std::getenv("ZEMBRA_EXPECT_ACP");
    EXPECT_EQ(GetACP(), expected != nullptr ? static_cast<UINT>(std::atoi(expected)) : 936u);
}
#endif

TEST(TextMail, SubjectAndBodyEachCarryTheLabelOfTheirBytes) {
    FixedDateMail mail;
    mail.strFrom = u"ip@example.cn";
    mail.strMailSubject = u"IP地址变了";
    mail.strBody = u"新地址：1.2.3.4 镕€😀";
    EXPECT_EQ(Built(mail), Header("", "SVC12Na3seTByw==", "GB2312", "GB18030") +
                               "0MK12Na3o7oxLjIuMy40IOlGouOUOfw2\r\n.\r\n");
    mail.strMailSubject = u"镕";
    mail.strBody = u"IP地址变了";
    EXPECT_EQ(Built(mail), Header("", "6UY=", "GB18030", "GB2312") + "SVC12Na3seTByw==\r\n.\r\n");
}

TEST(TextMail, MessageIdIsNewForEachMailAndKeptByItsMail) {
    auto idOf = [](const std::string& text) {
        const std::string field = "\r\nMessage-ID: <";
        const std::size_t start = text.find(field);
        EXPECT_NE(start, std::string::npos) << text;
        const std::size_t from = start + field.size();
        return text.substr(from, text.find(">\r\n", from) - from);
    };
    CTextMail first;
    CTextMail second;
    const std::string id = idOf(Built(first));
    EXPECT_EQ(idOf(Built(first)), id);
    EXPECT_NE(idOf(Built(second)), id);
    // Right after the Date line; random@host, nothing a header could not hold.
    const std::string text = Built(first);
    EXPECT_EQ(text.find("\r\nMessage-ID: <"), text.find("\r\n"));
    const std::size_t at = id.find('@');
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(at, 17u);
    EXPECT_LT(at + 1, id.size());
    for (char c : id) {
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '@')
            << id;
    }
}

TEST(TextMail, AddressesGoOutUnchanged) {
    FixedDateMail mail;
    mail.strFrom = u"";
    // The leading space must survive, and the two Chinese characters must come out as the four
    // GB2312 bytes d3 c3 bb a7.
    mail.arrRecipients = {u" 用户@example.cn"};
    const std::string text = Built(mail);
    EXPECT_NE(text.find("From: <>\r\n"), std::string::npos);
    EXPECT_NE(text.find("Reply-To: <>\r\n"), std::string::npos);
    EXPECT_NE(text.find("To: < \xd3\xc3\xbb\xa7@example.cn>\r\n"), std::string::npos);
}

TEST(TextMail, RecipientIteration) {
    CTextMail mail;
    // An arbitrary start value shows that an empty list leaves the position untouched.
    int position = 7;
    EXPECT_EQ(mail.GetFirstRecipient(position), u"");
    EXPECT_EQ(position, 7);

    mail.arrRecipients = {u"a", u"b"};
    EXPECT_EQ(mail.GetFirstRecipient(position), u"a");
    // The position is the index of the recipient to hand out next, so it is 1 after the first.
    EXPECT_EQ(position, 1);
    EXPECT_EQ(mail.GetNextRecipient(position), u"b");
    EXPECT_EQ(position, 2);
    EXPECT_EQ(mail.GetNextRecipient(position), u"");
    EXPECT_EQ(position, 2);
    // An index outside the list, below or past the end, gives an empty string and stays as it was.
    position = -1;
    EXPECT_EQ(mail.GetNextRecipient(position), u"");
    EXPECT_EQ(position, -1);
    position = 0;
    EXPECT_EQ(mail.GetNextRecipient(position), u"a");
    EXPECT_EQ(position, 1);
}

}  // namespace
