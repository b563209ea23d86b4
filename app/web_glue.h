// The headless program's side of the web page: the page's questions and actions answered
// on the UI thread by the main window (the check cycle, the tests, the settings page's
// save with its checks), and the page started from section WEB or --web.
#pragma once

#include <memory>
#include <string>

#include "web/web_server.h"

class CZembraDlg;

namespace plat {
class HeadlessUi;
}

// The WEB section's keys, also used by `zembra config web-password`.
inline constexpr const char16_t* kWebSection = u"WEB";
inline constexpr const char16_t* kWebEnableKey = u"bEnable";
inline constexpr const char16_t* kWebListenKey = u"strListen";
inline constexpr const char16_t* kWebPasswordKey = u"strPassword";
inline constexpr const char16_t* kWebCertKey = u"strCert";
inline constexpr const char16_t* kWebKeyKey = u"strKey";
inline constexpr const char16_t* kWebHostsKey = u"strHosts";

// Stores the stored form of a new web password in settings.ini (WEB/strPassword); an
// empty password removes the login (loopback only again). False when the hash cannot be
// made or the file not written.
bool SetWebPassword(const std::u16string& profilePath, const std::string& password);

class WebFrontEnd {
  public:
    // From here on the log's lines are kept for the page.
    explicit WebFrontEnd(plat::HeadlessUi& ui);
    ~WebFrontEnd();
    WebFrontEnd(const WebFrontEnd&) = delete;
    WebFrontEnd& operator=(const WebFrontEnd&) = delete;

    // Starts the page when WEB/bEnable is set or listen (from --web) is not empty; logs why
    // it does not start.
    void Start(CZembraDlg& dlg, const std::u16string& profilePath, const std::string& listen);
    // Before the loop's end: no request waits for the UI thread any more.
    void Stop();

    struct Program;

  private:
    std::unique_ptr<Program> program_;
    web::WebServer server_;
};
