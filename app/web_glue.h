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
