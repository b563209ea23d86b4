#include "headless_main.h"

#include <memory>
#include <optional>

#include "log/logger.h"
#include "one_program.h"
#include "platform/end_signals.h"
#include "platform/headless/headless_ui.h"
#include "settings/app_settings.h"
#include "stdout_appender.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

#ifdef ZEMBRA_WITH_WEB
#include "web_glue.h"
#endif

namespace {

// An end signal asks the loop to end, with the code a shell expects of it.
void EndLoop(int signal, void* ui) {
    // SIGINT, which is 2, gives 130. The modes below do not read the loop's code; they form their
    // own exit code.
    static_cast<plat::HeadlessUi*>(ui)->PostQuitMessage(128 + signal);
}

int RunTest(plat::HeadlessUi& ui, CZembraDlg& dlg, const std::string& test) {
    std::optional<bool> result;
    dlg.onTestDone = [&](bool ok) {
        result = ok;
        ui.PostQuitMessage(0);
    };
    CheckEngine& engine = dlg.Engine();
    if (test == "ip") {
        engine.TestIpSource(theSettings);
    } else if (test == "ip6") {
        engine.TestIpSource6(theSettings, theSettings.bCheckIP);
    } else if (test == "mail") {
        engine.TestMail(theSettings);
    } else {
        engine.TestCommand(theSettings);
    }
    if (!result) {
        ui.Run();  // until the result, or an end signal
    }
    return result.value_or(false) ? 0 : 1;
}

int RunOnce(plat::HeadlessUi& ui, CZembraDlg& dlg) {
    std::optional<bool> result;
    dlg.onCheckDone = [&](bool ok) {
        result = ok;
        ui.PostQuitMessage(0);
    };
    if (!dlg.IsRunning()) {
        dlg.Engine().StartQuery();
    }
    if (!result) {
        ui.Run();  // until the result, or an end signal
    }
    return result.value_or(false) ? 0 : 1;
}

}  // namespace

int RunHeadless(const CommandLine& line) {
    plat::HeadlessUi ui;
    plat::SetUi(&ui);
    plat::OnEndSignals(EndLoop, &ui);

    theLogger.addAppender(std::make_unique<StdoutAppender>());
#ifdef ZEMBRA_WITH_WEB
    // The watch's own run keeps the page's log from its first line.
    std::optional<WebFrontEnd> web;
    if (line.test.empty() && !line.once) {
        web.emplace(ui);
    }
#endif
    theApp.m_lpCmdLine = line.rest;
    theApp.m_bNoAutoRun = !line.test.empty();
    theApp.InitInstance();
    CZembraDlg* dlg = g_pMainDlg;
    int code = 1;
    if (dlg && dlg->GetSafeHwnd()) {
        if (!line.test.empty()) {
            code = RunTest(ui, *dlg, line.test);
        } else if (line.once) {
            code = RunOnce(ui, *dlg);
        } else {
            dlg->Engine().StartRunning();
            // zembra config has the watch take the settings it wrote.
            AnswerLaterStarts(dlg->GetSafeHwnd(), {});
#ifdef ZEMBRA_WITH_WEB
            web->Start(*dlg, theApp.m_pszProfileName, line.web);
#endif
            ui.Run();
#ifdef ZEMBRA_WITH_WEB
            web->Stop();
#endif
            code = 0;
        }
        if (dlg->GetSafeHwnd()) {
            dlg->OnExit();
        }
    }
    theApp.ExitInstance();
    return code;
}
