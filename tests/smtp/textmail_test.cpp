/*
 * Builds mails with a fixed sender and Date and compares the outgoing text byte for byte with an
 * expected header block, Base64 body and closing dot line. The Date formatting is checked apart
 * from that, against fixed times and the running clock. The remaining tests cover empty and
 * boundary lengths, addresses that need no tidying to go out, and the position that recipient
 * iteration carries from call to call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "textmail.h"

namespace {

using std::chrono::sys_seconds;

// A mail whose Date is fixed, so the whole built text can be compared.
class FixedDateMail : public CTextMail {
  public:
    // Build takes the Date through this override, which is why Header can hold the same literal.
    std::u16string GetDate() override { return u"Mon, 1 Mar 2021 09:05:03 -0000"; }
};

// Runs Build first, because the data and length describe its result, then copies exactly GetLength
// bytes.
std::string Built(CTextMail& mail) {
    mail.Build();
    return std::string(mail.GetData(), static_cast<std::size_t>(mail.GetLength()));
}

std::string Header(const std::string& to, const std::string& subject) {
    return "Date: Mon, 1 Mar 2021 09:05:03 -0000\r\n"
           "From: <ip@example.cn>\r\n"
           "X-Mailer: Tavo SMTP\r\n"
           "Reply-To: <ip@example.cn>\r\n"
           "X-Priority: 3 (Normal)\r\n"
           "To: " +
           to +
           "\r\n"
           "Subject: =?GB2312?B?" +
           subject +
           "?=\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type:text/plain; charset=GB2312\r\n"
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
