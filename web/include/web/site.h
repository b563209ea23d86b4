// The page's requests, answered on the server's thread: the Host check first, then the
// session (and the login when a password is set), then the token of every changing
// request, and only then the screen or the action.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/http_server.h"
#include "web/form.h"
#include "web/listen_address.h"
#include "web/log_ring.h"
#include "web/login_limit.h"
#include "web/sessions.h"
#include "web/web_program.h"

namespace web {

struct SiteConfig {
    ListenAddress listen;
    std::vector<std::string> names;  // further names the Host field may give
    std::string passwordHash;        // empty: no login
    bool tls = false;
};

class Site {
  public:
    Site(SiteConfig config, WebProgram& program, const LogRing& log);

    plat::HttpResponse Handle(const plat::HttpRequest& request);

    // The clock; tests move it.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };

    static constexpr const char* kCookie = "zembra_session";

  private:
    plat::HttpResponse Page(const std::string& title, const std::string& active,
                            const Session& session, const std::string& body, int status = 200);
    plat::HttpResponse Redirect(const std::string& to);
    plat::HttpResponse Text(int status, const std::string& text);
    plat::HttpResponse Login(const plat::HttpRequest& request, Session session, bool fresh);
    plat::HttpResponse Route(const plat::HttpRequest& request, const Session& session,
                             const Fields& form);
    void SetCookie(plat::HttpResponse& response, const Session& session) const;

    SiteConfig config_;
    WebProgram& program_;
    const LogRing& log_;
    SessionStore sessions_;
    LoginLimit logins_;
};

}  // namespace web
