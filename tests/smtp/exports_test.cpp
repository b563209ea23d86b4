// The library as the program sees it: libsmtp.so through smtp.h.
#include <gtest/gtest.h>

#include <smtp.h>

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "support/smtp_script.h"

namespace {

// Drives the exported SMTP functions as an outside caller would and checks both their 0 or 1
// results and the exact bytes that went over the wire. Apart from the checks of the symbol table
// and the C header, each test builds a list of Say and Hear steps, starts a ScriptedServer on it,
// runs a handle through connect, send and destroy, then compares Received() with the expected
// commands. The transcript is read after SMTP_Destroy, because that call may still send QUIT. A
// script therefore has to hold a step for each command the client is expected to send, the final
// QUIT included.
extern "C" int SmtpHeaderCheckFromC(void);

// Built at run time because the client greets with the name of the machine the test runs on, so a
// fixed string would match on one host only.
std::string Ehlo() {
    return "EHLO " + LocalHostName() + "\r\n";
}

// The server speaks first in SMTP, so the 220 comes before the first Hear, which takes the EHLO.
// The 250 names no AUTH mechanism; a login after it is still expected to use AUTH LOGIN.
std::vector<Step> Greeted() {
    return {Say("220 test\r\n"), Hear(), Say("250 test\r\n")};
}

// A session that is greeted and then only answers QUIT.
std::vector<Step> GreetedThenQuit() {
    std::vector<Step> script = Greeted();
    script.push_back(Hear());
    script.push_back(Say("221 Bye\r\n"));
    return script;
}

// The text between "To: " and the end of its line in what the client sent.
std::string ToLine(const std::string& sent) {
    // The leading line break ties the match to the start of a header line. It is 2 characters and
    // "To: " is 4, hence the offset of 6 below; the search for the end starts at at + 2 so that it
    // does not find this same line break again.
    const std::size_t at = sent.find("\r\nTo: ");
    if (at == std::string::npos) {
        return "(no To line)";
    }
    const std::size_t end = sent.find("\r\n", at + 2);
    return sent.substr(at + 6, end - at - 6);
}

TEST(Exports, OnlyTheFunctionsOfTheHeaderAreVisible) {
    // The library this test runs against, wherever the loader found it.
    Dl_info info{};
    // Asks the loader which file holds SMTP_Create, so the symbols are read from the copy in use.
    // If the function were linked into the test program itself, the name check below would stop
    // the test.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&SMTP_Create), &info), 0);
    const std::string library = info.dli_fname;
    ASSERT_NE(library.find("libsmtp.so"), std::string::npos) << library;
    const std::string command = "nm -D --defined-only '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        // With --defined-only each line of nm has an address, a type letter and a name; only the
        // name is kept.
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        names.insert(name);
    }
    // A missing or failing nm ends the test here with the command shown, instead of as a puzzling
    // difference between the two sets.
    ASSERT_EQ(pclose(pipe), 0) << command;
    const std::set<std::string> expected = {"SMTP_Connect",      "SMTP_Create",      "SMTP_Debug",
                                            "SMTP_Destroy",      "SMTP_Disconnect",  "SMTP_Login",
                                            "SMTP_SendTextMail", "SMTP_GetLastError"};
    // Equality of the sets catches both a lost export and an internal symbol that has become
    // visible.
    EXPECT_EQ(names, expected);
}

// The C function yields 1 only if all its own checks hold, including that the last error of an
// idle handle starts with 'O'.
TEST(Exports, HeaderWorksFromC) {
    EXPECT_EQ(SmtpHeaderCheckFromC(), 1);
}

TEST(Exports, NullHandlesAndNullStrings) {
    EXPECT_EQ(SMTP_Connect(nullptr, u"127.0.0.1", 25), 0);
    EXPECT_EQ(SMTP_Login(nullptr, u"user", u"secret"), 0);
    EXPECT_EQ(SMTP_SendTextMail(nullptr, u"s", u"b", u"f", u"t"), 0);
    EXPECT_EQ(SMTP_Disconnect(nullptr), 0);
    EXPECT_EQ(SMTP_Destroy(nullptr), 0);
    SMTP_Debug();

    // A session that never connected.
    SMTP_HANDLE idle = SMTP_Create();
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(SMTP_Login(idle, nullptr, nullptr), 0);
    EXPECT_EQ(SMTP_SendTextMail(idle, nullptr, nullptr, nullptr, nullptr), 0);
    // Disconnecting a live handle that has no connection counts as success, unlike the null handle
    // above.
    EXPECT_EQ(SMTP_Disconnect(idle), 1);
    EXPECT_EQ(SMTP_Destroy(idle), 1);

    // Null strings on a connected session go out as empty texts.
    std::vector<Step> script = Greeted();
    // Five commands follow the greeting: AUTH LOGIN, user name, password, MAIL FROM and DATA, then
    // QUIT. No RCPT step is present since a null recipient list gives no recipients, and the 503
    // to DATA is what makes the send return 0.
    for (Step step : {Hear(), Say("334 VXNlcm5hbWU6\r\n"), Hear(), Say("334 UGFzc3dvcmQ6\r\n"),
                      Hear(), Say("235 OK\r\n"), Hear(), Say("250 OK\r\n"), Hear(),
                      Say("503 need RCPT\r\n"), Hear(), Say("221 Bye\r\n")}) {
        script.push_back(step);
    }
    ScriptedServer server(script);
    SMTP_HANDLE handle = SMTP_Create();
    ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", server.port()), 1);
    EXPECT_EQ(SMTP_Login(handle, nullptr, nullptr), 1);
    EXPECT_EQ(SMTP_SendTextMail(handle, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(SMTP_Destroy(handle), 1);
    // The two bare line breaks after AUTH LOGIN are the empty user name and the empty password.
    EXPECT_EQ(server.Received(),
              Ehlo() + "AUTH LOGIN\r\n\r\n\r\nMAIL FROM: <>\r\nDATA\r\nQUIT\r\n");
}

// The reason goes into the caller's buffer, cut to fit it; a call that cannot take it
// leaves the buffer alone.
TEST(Exports, LastErrorFillsTheCallersBuffer) {
    auto text = [](const SMTP_CHAR* buffer) {
        return std::u16string(reinterpret_cast<const char16_t*>(buffer));
    };
    // The buffer starts as "x" so that the refused calls below can be shown to have left it
    // untouched.
    SMTP_CHAR buffer[64] = {u'x', 0};
    EXPECT_EQ(SMTP_GetLastError(nullptr, buffer, 64), 0);
    SMTP_HANDLE idle = SMTP_Create();
    EXPECT_EQ(SMTP_GetLastError(idle, nullptr, 64), 0);
    EXPECT_EQ(SMTP_GetLastError(idle, buffer, 0), 0);
    EXPECT_EQ(text(buffer), u"x");
    EXPECT_EQ(SMTP_GetLastError(idle, buffer, 64), 1);
    EXPECT_EQ(text(buffer), u"OK");
    EXPECT_EQ(SMTP_Login(idle, u"user", u"secret"), 0);
    EXPECT_EQ(SMTP_GetLastError(idle, buffer, 64), 1);
    EXPECT_EQ(text(buffer), u"Must be connected");
    EXPECT_EQ(SMTP_Destroy(idle), 1);

    std::vector<Step> script = Greeted();
    for (Step step :
         {Hear(), Say("334 VXNlcm5hbWU6\r\n"), Hear(), Say("334 UGFzc3dvcmQ6\r\n"), Hear(),
          Say("535 5.7.8 Authentication credentials invalid\r\n"), Hear(), Say("221 Bye\r\n")}) {
        script.push_back(step);
    }
    ScriptedServer server(script);
    SMTP_HANDLE handle = SMTP_Create();
    ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", server.port()), 1);
    EXPECT_EQ(SMTP_Login(handle, u"user", u"secret"), 0);
    EXPECT_EQ(SMTP_GetLastError(handle, buffer, 64), 1);
    EXPECT_EQ(text(buffer), u"535 5.7.8 Authentication credentials invalid");
    // The size counts the terminator: 4 leaves room for "535" and the zero, and 1 for the zero
    // alone. Both calls still return 1, and reading the reason does not clear it.
    EXPECT_EQ(SMTP_GetLastError(handle, buffer, 4), 1);
    EXPECT_EQ(text(buffer), u"535");
    EXPECT_EQ(SMTP_GetLastError(handle, buffer, 1), 1);
    EXPECT_EQ(text(buffer), u"");
    EXPECT_EQ(SMTP_Destroy(handle), 1);
}

TEST(Exports, RecipientsAreSplitAtCommasAndSemicolons) {
    struct Case {
        const char16_t* recipients;
        std::vector<std::string> entries;
    };
    // Blanks and tabs around an entry are trimmed and entries left empty are dropped, so the fifth
    // list, with its blank entry between two commas, gives three recipients.
    const Case cases[] = {
        {u"a@example.cn;b@example.cn", {"a@example.cn", "b@example.cn"}},
        {u"a@example.cn,b@example.cn", {"a@example.cn", "b@example.cn"}},
        {u"a@example.cn,,b@example.cn;", {"a@example.cn", "b@example.cn"}},
        {u"a@example.cn, b@example.cn", {"a@example.cn", "b@example.cn"}},
        {u" a@example.cn ;\tb@example.cn\t, ,c@example.cn ",
         {"a@example.cn", "b@example.cn", "c@example.cn"}},
        {u"only@example.cn", {"only@example.cn"}},
    };
    for (const Case& c : cases) {
        // The script is sized by the number of expected entries, so it has to agree with the
        // number of RCPT commands the client sends.
        std::vector<Step> script = AcceptingSession(static_cast<int>(c.entries.size()));
        ScriptedServer server(script);
        SMTP_HANDLE handle = SMTP_Create();
        ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", server.port()), 1);
        ASSERT_EQ(SMTP_Login(handle, u"user", u"secret"), 1);
        EXPECT_EQ(SMTP_SendTextMail(handle, u"s", u"b", u"ip@example.cn", c.recipients), 1);
        EXPECT_EQ(SMTP_Destroy(handle), 1);

        const std::string sent = server.Received();
        std::string rcpt;
        std::string to;
        for (const std::string& entry : c.entries) {
            rcpt += "RCPT TO: <" + entry + ">\r\n";
            to += (to.empty() ? "<" : ",<") + entry + ">";
        }
        // Searched as one piece, from MAIL FROM to DATA, so an extra, missing or reordered RCPT
        // makes the match fail.
        const std::string envelope = "MAIL FROM: <ip@example.cn>\r\n" + rcpt + "DATA\r\n";
        EXPECT_NE(sent.find(envelope), std::string::npos) << sent;
        EXPECT_EQ(ToLine(sent), to);
    }
}

// Through the exports as well: a line break in any address or the subject sends nothing.
TEST(Exports, LineBreaksSendNothing) {
    struct Case {
        const char16_t* subject;
        const char16_t* from;
        const char16_t* recipients;
    };
    const Case cases[] = {
        {u"s", u"me@x>\r\nRCPT TO:<evil@z", u"a@example.cn"},
        {u"s", u"ip@example.cn", u"a@example.cn, b@example.cn\r\nDATA"},
        {u"s\r\nBcc: evil@z", u"ip@example.cn", u"a@example.cn"},
    };
    for (const Case& c : cases) {
        ScriptedServer server(GreetedThenQuit());
        SMTP_HANDLE handle = SMTP_Create();
        ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", server.port()), 1);
        EXPECT_EQ(SMTP_SendTextMail(handle, c.subject, u"b", c.from, c.recipients), 0);
        EXPECT_EQ(SMTP_Destroy(handle), 1);
        // Not even MAIL FROM may appear. In the second case the first recipient is valid, so the
        // whole list has to be checked before the first command goes out.
        EXPECT_EQ(server.Received(), Ehlo() + "QUIT\r\n");
    }
}

TEST(Exports, NoRecipientsFailAtData) {
    // The cast is needed because a bare nullptr has another type than the string literals, and the
    // element type of the list could not be deduced.
    for (const char16_t* recipients : {u"", u",;,;", static_cast<const char16_t*>(nullptr)}) {
        std::vector<Step> script = Greeted();
        for (Step step : {Hear(), Say("250 OK\r\n"), Hear(), Say("503 5.5.1 need RCPT\r\n"), Hear(),
                          Say("221 Bye\r\n")}) {
            script.push_back(step);
        }
        ScriptedServer server(script);
        SMTP_HANDLE handle = SMTP_Create();
        ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", server.port()), 1);
        EXPECT_EQ(SMTP_SendTextMail(handle, u"s", u"b", u"", recipients), 0);
        EXPECT_EQ(SMTP_Destroy(handle), 1);
        // The client leaves the refusal to the server: it sends DATA without any RCPT and fails on
        // the 503.
        EXPECT_EQ(server.Received(), Ehlo() + "MAIL FROM: <>\r\nDATA\r\nQUIT\r\n");
    }
}

// The script answers a single QUIT. Destroy after Disconnect must still return 1 but send nothing
// more.
TEST(Exports, DisconnectThenDestroySendsOneQuit) {
    ScriptedServer server(GreetedThenQuit());
    SMTP_HANDLE handle = SMTP_Create();
    ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", server.port()), 1);
    EXPECT_EQ(SMTP_Disconnect(handle), 1);
    EXPECT_EQ(SMTP_Destroy(handle), 1);
    EXPECT_EQ(server.Received(), Ehlo() + "QUIT\r\n");
}

// A caller may skip SMTP_Disconnect: destroying the handle ends the open session properly by
// itself.
TEST(Exports, DestroyOfAConnectedHandleSendsQuit) {
    ScriptedServer server(GreetedThenQuit());
    SMTP_HANDLE handle = SMTP_Create();
    ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", server.port()), 1);
    EXPECT_EQ(SMTP_Destroy(handle), 1);
    EXPECT_EQ(server.Received(), Ehlo() + "QUIT\r\n");
}

}  // namespace
