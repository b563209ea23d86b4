// The page's pieces that decide who gets in and what a request means.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile.h"
#include "support/files.h"
#include "web/form.h"
#include "web/html.h"
#include "web/listen_address.h"
#include "web/log_ring.h"
#include "web/login_limit.h"
#include "web/sessions.h"
#include "web/web_keys.h"
#include "web/web_password.h"

namespace {

using namespace std::chrono_literals;

TEST(ListenAddress, ParsesAddressAndPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        int port;
    } cases[] = {
        {"48620", true, "127.0.0.1", 48620},
        {"0.0.0.0:80", true, "0.0.0.0", 80},
        {"192.168.1.20:65535", true, "192.168.1.20", 65535},
        {"[::1]:8080", true, "::1", 8080},
        {"[::]:1", true, "::", 1},
        {"", false, "", 0},
        {"0", false, "", 0},
        {"65536", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:80x", false, "", 0},
        {"1.2.3:80", false, "", 0},
        {"1.2.3.256:80", false, "", 0},
        {"example.com:80", false, "", 0},
        {"::1:80", false, "", 0},
        {"[::1]8080", false, "", 0},
        {"[host]:80", false, "", 0},
    };
    for (const Case& c : cases) {
        web::ListenAddress listen;
        EXPECT_EQ(web::ParseListen(c.text, listen), c.ok) << c.text;
        // The fields are compared only after a successful parse, so what a refused text leaves in
        // listen is not fixed by this test.
        if (c.ok) {
            EXPECT_EQ(listen.address, c.address) << c.text;
            EXPECT_EQ(listen.port, c.port) << c.text;
        }
    }
}

TEST(ListenAddress, KnowsLoopback) {
    EXPECT_TRUE(web::IsLoopback("127.0.0.1"));
    EXPECT_TRUE(web::IsLoopback("127.8.9.10"));
    EXPECT_TRUE(web::IsLoopback("::1"));
    EXPECT_FALSE(web::IsLoopback("0.0.0.0"));
    EXPECT_FALSE(web::IsLoopback("::"));
    EXPECT_FALSE(web::IsLoopback("128.0.0.1"));
    EXPECT_FALSE(web::IsLoopback("192.168.1.1"));
}

// The port in the host text is optional. On a wildcard address a numeric host passes, because the
// page can be reached under whichever address the machine has, but a name must still be localhost
// or in the list. On a LAN address even localhost is refused.
TEST(HostCheck, NamesThePageOnly) {
    web::ListenAddress loopback{"127.0.0.1", 48620};
    web::ListenAddress any{"0.0.0.0", 48620};
    web::ListenAddress lan{"192.168.1.20", 48620};
    web::ListenAddress v6{"::1", 48620};
    // The space after the comma and the capitals matter: "zembra.lan" is found below only if the
    // space is dropped and letter case is ignored.
    std::vector<std::string> names = web::SplitNames("nas.home, Zembra.LAN");
    struct Case {
        const char* host;
        const web::ListenAddress& listen;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:48620", loopback, true},
        {"127.0.0.1", loopback, true},
        {"localhost:48620", loopback, true},
        {"nas.home:48620", loopback, true},
        {"zembra.lan", loopback, true},
        {"evil.example", loopback, false},
        {"evil.example:48620", loopback, false},
        {"localhost.evil.example", loopback, false},
        {"127.0.0.2", loopback, false},
        {"", loopback, false},
        {":48620", loopback, false},
        {"192.168.1.20:48620", any, true},
        {"[fe80::1]:48620", any, true},
        {"localhost", any, true},
        {"evil.example", any, false},
        {"192.168.1.20", lan, true},
        {"192.168.1.21", lan, false},
        {"localhost", lan, false},
        {"[::1]:48620", v6, true},
        {"[::1", v6, false},
        {"[::1]x", v6, false},
        {"localhost", v6, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(web::HostAllowed(c.host, c.listen, names), c.allowed)
            << c.host << " for " << c.listen.address;
    }
}

// A session ends after 30 minutes without use, or about 12 hours after its creation however busy
// it is. The times are passed in, so nothing here waits.
TEST(Sessions, EndWhenIdleOrOld) {
    web::SessionStore store;
    web::Clock::time_point t0{};
    web::Session session = store.Create(true, t0);
    ASSERT_EQ(session.id.size(), 64u);
    EXPECT_NE(session.id, session.token);
    EXPECT_TRUE(store.Find(session.id, t0 + 29min));
    EXPECT_TRUE(store.Find(session.id, t0 + 58min));  // each use moves the idle end
    // The last use was at 58 minutes, so this is one second past the idle limit.
    EXPECT_FALSE(store.Find(session.id, t0 + 58min + 30min + 1s));
    EXPECT_FALSE(store.Find(session.id, t0 + 59min));  // forgotten, not revived

    web::Session busy = store.Create(true, t0);
    web::Clock::time_point t = t0;
    // Steps of 20 minutes stay under the idle limit. The last lookup in the loop is at 11 h 40
    // min, and t leaves it at exactly 12 h.
    for (; t < t0 + 12h; t += 20min) {
        ASSERT_TRUE(store.Find(busy.id, t));
    }
    // Only 20 minutes and a second have passed since the last use, so it is the age that ends this
    // session, not idleness.
    EXPECT_FALSE(store.Find(busy.id, t + 1s));
    EXPECT_FALSE(store.Find("", t0));
}

TEST(Sessions, LoginTakesANewNameAndFullStoresDropVisitorsFirst) {
    web::SessionStore store;
    web::Clock::time_point t0{};
    web::Session visitor = store.Create(false, t0);
    // Logging in replaces both the id and the token and drops the old entry, so an id known before
    // the login opens nothing afterwards.
    std::optional<web::Session> in = store.LogIn(visitor.id, t0 + 1s);
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->loggedIn);
    EXPECT_NE(in->id, visitor.id);
    EXPECT_NE(in->token, visitor.token);
    EXPECT_FALSE(store.Find(visitor.id, t0 + 2s));

    // These visitors are all newer than the logged-in session. Dropping simply the oldest entry
    // would throw out the login, so visitors must go first.
    for (int i = 0; i < 100; ++i) {
        store.Create(false, t0 + 3s + std::chrono::seconds(i));
    }
    EXPECT_EQ(store.Count(), web::SessionStore::kMost);
    EXPECT_TRUE(store.Find(in->id, t0 + 200s));
}

// The limit is a sliding window: each failure counts for 60 seconds from its own time, and five
// that still count shut the client out.
TEST(LoginLimit, FiveFailuresAMinutePerClient) {
    web::LoginLimit limit;
    web::LoginLimit::Clock::time_point t0{};
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(limit.Allowed("10.0.0.1", t0 + std::chrono::seconds(i)));
        // Failed returns true only for the failure that reaches the limit, here the fifth.
        EXPECT_EQ(limit.Failed("10.0.0.1", t0 + std::chrono::seconds(i)), i == 5);
    }
    EXPECT_FALSE(limit.Allowed("10.0.0.1", t0 + 6s));
    // Failures are counted per address, so another client is not held up.
    EXPECT_TRUE(limit.Allowed("10.0.0.2", t0 + 6s));
    // The failure of second 1 is 59 seconds old here and still counts.
    EXPECT_FALSE(limit.Allowed("10.0.0.1", t0 + 60s));
    EXPECT_TRUE(limit.Allowed("10.0.0.1", t0 + 61s));  // the first failure is a minute old
    limit.Failed("10.0.0.1", t0 + 61s);                // five again within the last minute
    EXPECT_FALSE(limit.Allowed("10.0.0.1", t0 + 61s));
    EXPECT_TRUE(limit.Allowed("10.0.0.1", t0 + 62s));  // the one of second 2 is a minute old
    limit.Failed("10.0.0.1", t0 + 62s);
    EXPECT_FALSE(limit.Allowed("10.0.0.1", t0 + 62s));
    // A success clears the client's failures. The check after it uses the same second 62, so the
    // passing of time can't be what lets the client in again.
    limit.Succeeded("10.0.0.1");
    EXPECT_TRUE(limit.Allowed("10.0.0.1", t0 + 62s));
}

// The stored form carries its scheme and iteration count in front, so verifying needs nothing but
// the password and that text.
TEST(WebPassword, StoredFormVerifies) {
    std::string stored = web::HashWebPassword("correct horse", 1000);
    ASSERT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("correct"), std::string::npos);
    EXPECT_TRUE(web::VerifyWebPassword("correct horse", stored));
    // Spaces are part of the password; one more at the end makes it a different one.
    EXPECT_FALSE(web::VerifyWebPassword("correct horse ", stored));
    EXPECT_FALSE(web::VerifyWebPassword("", stored));
    EXPECT_NE(web::HashWebPassword("correct horse", 1000), stored);  // a fresh salt each time
}

TEST(WebPassword, KnownVectorAndDamagedForms) {
    // PBKDF2-HMAC-SHA256 of "password" with salt "salt", one iteration (RFC 7914).
    const std::string known =
        "pbkdf2-sha256$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b";
    // This hash was not made by HashWebPassword, so it would expose a mistake that hashing and
    // verifying share.
    EXPECT_TRUE(web::VerifyWebPassword("password", known));
    // Each form spoils something: the scheme, the count (zero, not a number, too large), the
    // salt's hex digits, the last digit of the hash, or the number of fields. The empty hash
    // matters because a comparison over no bytes would accept any password.
    const char* damaged[] = {
        "",
        "password",
        "pbkdf2-sha1$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
        "pbkdf2-sha256$0$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
        "pbkdf2-sha256$x$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
        "pbkdf2-sha256$99999999999$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc354808059",
        "pbkdf2-sha256$1$7361zz74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
        "pbkdf2-sha256$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17c",
        "pbkdf2-sha256$1$73616c74$",
        "pbkdf2-sha256$1$73616c74$"
        "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b$",
    };
    // The password is the right one throughout, so a refusal can only come from the form.
    for (const char* form : damaged) {
        EXPECT_FALSE(web::VerifyWebPassword("password", form)) << form;
    }
}

TEST(WebPassword, SetInTheSettingsFileAndRemoved) {
    TempDir dir;  // a settings file of its own
    std::u16string path = dir.wfile("settings.ini");
    // The other section has a password key of its own, which must survive both writes below.
    WriteBytes(dir.file("settings.ini"), "[EMAIL]\nstrPwd=kept\n");
    ASSERT_TRUE(web::SetWebPassword(path, "door 42"));
    plat::ProfileFile profile(path);
    std::u16string stored = profile.GetProfileStringW(web::kWebSection, web::kWebPasswordKey, u"");
    // Copying unit by unit into char loses nothing, as the stored form is plain ASCII.
    std::string narrow(stored.begin(), stored.end());
    EXPECT_TRUE(web::VerifyWebPassword("door 42", narrow)) << narrow;
    EXPECT_EQ(ReadBytes(dir.file("settings.ini")).find("door"), std::string::npos);
    EXPECT_EQ(profile.GetProfileStringW(u"EMAIL", u"strPwd", u""), u"kept");
    ASSERT_TRUE(web::SetWebPassword(path, ""));
    // The default asked for is "x", so the empty answer is not the default: the key reads as an
    // empty value. The profile object was made before this second write and must still see it.
    EXPECT_EQ(profile.GetProfileStringW(web::kWebSection, web::kWebPasswordKey, u"x"), u"");
}

TEST(Form, DecodesFields) {
    web::Fields fields = web::ParseForm("a=1&b=x+y%20z&c&d=%E4%BD%A0&&e=%zz&a=2&f=100%");
    // The text has eight separators and so nine pieces. The two empty-looking ones differ: "c"
    // counts as a field, while the nothing between && does not. With both fields named a kept,
    // that would be eight less the empty piece, or seven.
    ASSERT_EQ(fields.size(), 7u);
    // Of two fields with the same name, the first one wins.
    EXPECT_EQ(web::FieldValue(fields, "a"), "1");
    EXPECT_EQ(web::FieldValue(fields, "b"), "x y z");
    bool found = false;
    // A name without an equals sign is present with an empty value; only the flag tells it from a
    // missing field.
    EXPECT_EQ(web::FieldValue(fields, "c", &found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(web::FieldValue(fields, "d"), "你");
    // A percent sign without two hex digits after it stays as typed instead of failing the whole
    // form.
    EXPECT_EQ(web::FieldValue(fields, "e"), "%zz");
    EXPECT_EQ(web::FieldValue(fields, "f"), "100%");
    // The flag is still true from the lookup of c, so the call must clear it itself.
    web::FieldValue(fields, "g", &found);
    EXPECT_FALSE(found);
}

TEST(Html, EscapesWhatItShows) {
    EXPECT_EQ(web::Escape("<a href=\"x\">'&'</a>"),
              "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    // Angle brackets are escaped too, though JSON doesn't ask for it: inside a script element a
    // literal closing tag would end the script in the middle of the string.
    EXPECT_EQ(web::JsonEscape("a\"b\\c\n</script>\x01"),
              "a\\\"b\\\\c\\u000a\\u003c/script\\u003e\\u0001");
}

TEST(LogRing, KeepsTheLastLinesNumbered) {
    web::LogRing ring;
    // Of 620 lines the last 500 stay, so the oldest one left is number 121. Numbers go on counting
    // when old lines drop out.
    for (int i = 1; i <= 620; ++i) {
        ring.write(u"line " + std::u16string(1, u'0' + static_cast<char16_t>(i % 10)) + u"\r\n");
    }
    std::vector<web::LogRing::Line> all = ring.After(0);
    ASSERT_EQ(all.size(), web::LogRing::kLines);
    EXPECT_EQ(all.front().number, 121u);
    EXPECT_EQ(all.back().number, 620u);
    // 620 % 10 gives the digit 0, and the line end that was written is not kept in the text.
    EXPECT_EQ(all.back().text, "line 0");
    // After returns the lines numbered above its argument, here 619 and 620, so a reader can pass
    // the last number it has seen.
    EXPECT_EQ(ring.After(618).size(), 2u);
    EXPECT_TRUE(ring.After(620).empty());
}

}  // namespace
