/*
 * Answers the page's HTTP requests. Handle checks the Host field and the method, serves the
 * stylesheet and script, and then finds or creates the session named by the cookie. Requests
 * without a login go to Login or are turned away; the others reach Route, which calls the program
 * and renders its answer. A POST must carry its session's token before it changes anything.
 * Sessions and login failures are the state kept between requests.
 */
#include "web/site.h"

#include <charconv>

#include "log/logger.h"
#include "platform/codepage.h"
#include "web/assets.h"
#include "web/html.h"
#include "web/pages.h"
#include "web/web_password.h"
#include "web/web_texts.h"

namespace web {

namespace {

// Returns the first cookie of that exact name, or an empty string. Session ids are never empty, so
// a missing cookie finds no session.
std::string CookieValue(const std::string& header, std::string_view name) {
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        std::string_view part = std::string_view(header).substr(
            pos, end == std::string::npos ? std::string::npos : end - pos);
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        // The '=' must follow the name directly, so looking for "ab" does not match "abc=1".
        if (part.size() > name.size() && part.substr(0, name.size()) == name &&
            part[name.size()] == '=') {
            return std::string(part.substr(name.size() + 1));
        }
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    return {};
}

// Text, Redirect and Page all call this. The policy allows only content from this site and no
// inline scripts or styles, which is why those are served as /style.css and /live.js. With
// no-store, pages holding tokens and settings stay out of caches.
void Harden(plat::HttpResponse& response) {
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("X-Frame-Options", "DENY");
    response.headers.emplace_back("Referrer-Policy", "no-referrer");
    response.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'self'; frame-ancestors 'none'; "
                                  "form-action 'self'; base-uri 'none'");
}

// The submitted values of the form's fields, each name once, the token left out.
std::vector<std::pair<std::string, std::string>> FormValues(const Fields& form) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [name, value] : form) {
        if (name == "token") {
            continue;
        }
        bool seen = false;
        // A repeated name keeps its first position but takes the later value, so a checked flag's
        // 0 and 1 become a single 1.
        for (auto& [known, last] : values) {
            if (known == name) {
                last = value;
                seen = true;
            }
        }
        if (!seen) {
            values.emplace_back(name, value);
        }
    }
    return values;
}

std::u16string Wide(const std::string& text) {
    return plat::FromCodePage(plat::kCpUtf8, text);
}

}  // namespace

Site::Site(SiteConfig config, WebProgram& program, const LogRing& log)
    : config_(std::move(config)), program_(program), log_(log) {}

plat::HttpResponse Site::Text(int status, const std::string& text) {
    plat::HttpResponse response;
    response.status = status;
    response.contentType = "text/plain; charset=utf-8";
    response.body = text + "\n";
    Harden(response);
    return response;
}

plat::HttpResponse Site::Redirect(const std::string& to) {
    plat::HttpResponse response;
    // 303 makes the browser fetch the target with GET, so reloading after a form does not post it
    // again.
    response.status = 303;
    response.headers.emplace_back("Location", to);
    Harden(response);
    return response;
}

plat::HttpResponse Site::Page(const std::string& title, const std::string& active,
                              const Session& session, const std::string& body, int status) {
    Frame frame;
    frame.title = title;
    frame.active = active;
    // The frame gets a token only from a logged-in session.
    frame.token = session.loggedIn ? session.token : std::string();
    frame.showLogout = !config_.passwordHash.empty();
    plat::HttpResponse response;
    response.status = status;
    response.body = RenderPage(frame, body);
    Harden(response);
    return response;
}

void Site::SetCookie(plat::HttpResponse& response, const Session& session) const {
    std::string cookie =
        std::string(kCookie) + "=" + session.id + "; Path=/; HttpOnly; SameSite=Strict";
    // Set only under HTTPS, since browsers generally do not return a Secure cookie over plain
    // HTTP. No expiry is given, so the limits in SessionStore decide how long a login lasts.
    if (config_.tls) {
        cookie += "; Secure";
    }
    response.headers.emplace_back("Set-Cookie", cookie);
}

// Handles /login for a session that is not logged in. The order matters: token first, then the
// failure limit, then the password, so a blocked client is refused even with the right one and a
// bad token does not count as a failure.
plat::HttpResponse Site::Login(const plat::HttpRequest& request, Session session, bool fresh) {
    plat::HttpResponse response;
    if (request.method != "POST") {
        response = Page(kLoginHeading, "", session, LoginBody(session.token, ""));
    } else {
        Fields form = ParseForm(request.body);
        if (!SameSecret(FieldValue(form, "token"), session.token)) {
            response = Text(403, kBadToken);
        } else if (!logins_.Allowed(request.clientAddress, now())) {
            response =
                Page(kLoginHeading, "", session, LoginBody(session.token, kTooManyLogins), 429);
        } else if (VerifyWebPassword(FieldValue(form, "password"), config_.passwordHash)) {
            logins_.Succeeded(request.clientAddress);
            std::optional<Session> in = sessions_.LogIn(session.id, now());
            // LogIn has already removed the old session when it fails, so the browser starts again
            // with a new one.
            if (!in) {
                return Text(503, kBusy);
            }
            response = Redirect("/");
            // The new id must reach the browser here, because the old cookie no longer names a
            // session.
            SetCookie(response, *in);
            return response;
        } else {
            // The client's address is the numeric one of its socket, nothing it wrote.
            LogMessage(kLoginFailed, Wide(request.clientAddress), kLineEnd);
            // True only at the failure that reaches the limit, so the blocking is logged then and
            // not again for each refused try.
            if (logins_.Failed(request.clientAddress, now())) {
                LogMessage(kLoginBlocked, Wide(request.clientAddress), kLineEnd);
            }
            response =
                Page(kLoginHeading, "", session, LoginBody(session.token, kWrongPassword), 401);
        }
    }
    // Handle turns away a POST without a session, so a fresh one comes only with the form being
    // shown. The cookie lets the later POST find the session that owns the form's token.
    if (fresh) {
        SetCookie(response, session);
    }
    return response;
}

// The checks run from cheap to specific: host, method, static files, session, login, token. Route
// relies on all of them having passed.
plat::HttpResponse Site::Handle(const plat::HttpRequest& request) {
    if (!HostAllowed(request.Header("Host"), config_.listen, config_.names)) {
        return Text(421, kBadHost);
    }
    if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
        return Text(405, kNotFound);
    }
    // These two need no session, so the login page can be styled and fetching them creates none.
    if (request.method != "POST" && request.path == "/style.css") {
        plat::HttpResponse response = Text(200, kStyleSheet);
        // Text sets text/plain, and with nosniff browsers refuse a stylesheet or script of the
        // wrong type.
        response.contentType = "text/css; charset=utf-8";
        return response;
    }
    if (request.method != "POST" && request.path == "/live.js") {
        plat::HttpResponse response = Text(200, kLiveScript);
        response.contentType = "text/javascript; charset=utf-8";
        return response;
    }

    bool post = request.method == "POST";
    bool passwordSet = !config_.passwordHash.empty();
    std::optional<Session> session =
        sessions_.Find(CookieValue(request.Header("Cookie"), kCookie), now());
    bool fresh = false;
    if (!session) {
        if (post) {
            // A form of a session that ended, or of another site: nothing changes.
            return passwordSet ? Redirect("/login") : Text(403, kBadToken);
        }
        // Without a password each new session counts as logged in, yet it still has a token that
        // its forms must return.
        session = sessions_.Create(!passwordSet, now());
        if (session->id.empty()) {
            return Text(503, kBusy);
        }
        fresh = true;
    }
    if (!session->loggedIn) {
        if (request.path == "/login") {
            return Login(request, *session, fresh);
        }
        plat::HttpResponse response = post ? Text(403, kBadToken) : Redirect("/login");
        // Sending the cookie with the redirect lets /login find this session instead of creating
        // another.
        if (fresh) {
            SetCookie(response, *session);
        }
        return response;
    }
    Fields form;
    if (post) {
        form = ParseForm(request.body);
        // The cookie alone is not enough for a POST; the form must also hold the token from a page
        // of this session.
        if (!SameSecret(FieldValue(form, "token"), session->token)) {
            return Text(403, kBadToken);
        }
    }
    plat::HttpResponse response = Route(request, *session, form);
    if (fresh) {
        SetCookie(response, *session);
    }
    return response;
}

// Expects a logged-in session and, for a POST, a token already checked. HEAD takes the same path
// as GET. A false from the program becomes 503, and successful actions answer with a redirect.
plat::HttpResponse Site::Route(const plat::HttpRequest& request, const Session& session,
                               const Fields& form) {
    const std::string& path = request.path;
    if (request.method != "POST") {
        if (path == "/") {
            ProgramState state;
            if (!program_.State(state)) {
                return Text(503, kBusy);
            }
            return Page(kNavState, "/", session, StateBody(state, session.token));
        }
        if (path == "/log") {
            return Page(kLogHeading, "/log", session, LogBox(log_.After(0)));
        }
        if (path == "/log/lines") {
            std::uint64_t after = 0;
            std::string text = request.Query("after");
            // If the text is missing, not a number or too large, from_chars leaves after at 0 and
            // all kept lines are returned.
            std::from_chars(text.data(), text.data() + text.size(), after);
            std::vector<LogRing::Line> lines = log_.After(after);
            std::string json =
                "{\"last\":" + std::to_string(lines.empty() ? after : lines.back().number) +
                ",\"lines\":[";
            for (size_t i = 0; i < lines.size(); ++i) {
                json += (i == 0 ? "\"" : ",\"") + JsonEscape(lines[i].text) + "\"";
            }
            json += "]}";
            plat::HttpResponse response = Text(200, json);
            response.contentType = "application/json; charset=utf-8";
            return response;
        }
        if (path == "/settings") {
            std::vector<SettingField> fields;
            if (!program_.Settings(fields)) {
                return Text(503, kBusy);
            }
            return Page(kNavSettings, "/settings", session,
                        SettingsBody(fields, {}, {}, request.Query("saved") == "1",
                                     program_.Tests(), session.token));
        }
        if (path == "/tests") {
            return Page(kNavTests, "/tests", session,
                        TestsBody(program_.Tests(), log_.After(0), session.token));
        }
        if (path == "/login") {
            return Redirect("/");
        }
        return Text(404, kNotFound);
    }

    if (path == "/settings") {
        SaveResult result;
        // A false return means no answer from the program, while result.saved tells whether the
        // values were accepted.
        if (!program_.Save(FormValues(form), result)) {
            return Text(503, kBusy);
        }
        if (result.saved) {
            return Redirect("/settings?saved=1");
        }
        std::vector<SettingField> fields;
        if (!program_.Settings(fields)) {
            return Text(503, kBusy);
        }
        // The form is passed as typed values, so the user's entries reappear beside the messages
        // over the freshly read fields.
        return Page(
            kNavSettings, "/settings", session,
            SettingsBody(fields, form, result.messages, false, program_.Tests(), session.token));
    }
    if (path.rfind("/test/", 0) == 0) {
        // Skips the 6 characters of "/test/". Only an id listed by Tests() is passed to RunTest;
        // any other gives 404.
        std::string id = path.substr(6);
        for (const ProgramTest& test : program_.Tests()) {
            if (test.id == id) {
                return program_.RunTest(id, FormValues(form)) ? Redirect("/tests")
                                                              : Text(503, kBusy);
            }
        }
        return Text(404, kNotFound);
    }
    if (path == "/run" || path == "/stop" || path == "/clear") {
        bool answered = path == "/run"    ? program_.Run()
                        : path == "/stop" ? program_.Stop()
                                          : program_.ClearRecorded();
        return answered ? Redirect("/") : Text(503, kBusy);
    }
    if (path == "/logout") {
        // The browser keeps its cookie, but the id no longer names a session, so its next GET gets
        // a new one.
        sessions_.End(session.id);
        return Redirect("/login");
    }
    if (path == "/login") {
        return Redirect("/");  // logged in already (or no password set)
    }
    return Text(404, kNotFound);
}

}  // namespace web
