// The settings page's IP source and mail tests, and the start of a notification mail.
#include <memory>

#include "app_texts.h"
#include "iplookup/ip_query.h"
#include "iplookup/url_split.h"
#include "log/logger.h"
#include "mail_job.h"
#include "settings/app_settings.h"
#include "start_worker.h"
#include "zembra_dlg.h"

void CZembraDlg::TestIpSource(const IpSourceSettings& settings) {
    const std::u16string& source = settings.strIPSource;
    const std::u16string& format = settings.strFmt;
    ShowPage(1);
    LogMessage(kIpTestStart);
    if (source.empty() || format.empty()) {
        LogMessage(kIpTestEmpty);
        FinishTest(false);
        return;
    }
    if (!NamesHttpScheme(source)) {
        LogMessage(kIpTestNoHttp);
        FinishTest(false);
        return;
    }
    if (format.find(u'*') == std::u16string::npos) {
        LogMessage(kIpTestNoStar);
        FinishTest(false);
        return;
    }
    auto job = std::make_unique<IpQueryJob>();
    job->strIPSource = source;
    job->strFmt = format;
    job->hNotifyWnd = m_hWnd;
    job->nNotifyMsg = WM_IPTEST_DONE;
    m_bTestCheckIP = settings.bCheckIP;
    if (!StartWorker(IpQueryThreadProc, std::move(job), kNoQueryThread)) {
        FinishTest(false);
    }
}

plat::LRESULT CZembraDlg::OnIpTestDone(plat::WPARAM wParam, plat::LPARAM lParam) {
    // wParam is tested first, so lParam is read as an address only after a successful query.
    bool ok = wParam == 0 &&
              AddressPassesCheck(m_bTestCheckIP, reinterpret_cast<const char16_t*>(lParam));
    LogMessage(ok ? kIpTestOk : kIpTestFailed);
    FinishTest(ok);
    return 0;
}

void CZembraDlg::StartMailJob(const std::u16string& oldIp, const std::u16string& newIp) {
    auto job = std::make_unique<MailJob>();
    static_cast<MailSettings&>(*job) = theSettings;
    job->hwndNotify = m_hWnd;
    job->nNotifyMsg = WM_MAIL_DONE;
    job->strSubject = FillPlaceholders(theSettings.strSubject, oldIp, newIp, false);
    job->strContent = FillPlaceholders(theSettings.strContent, oldIp, newIp, true);
    job->strNewIP = newIp;
    if (!StartWorker(MailWorker, std::move(job), kNoMailThread)) {
        FinishCheck(false);
    }
}

void CZembraDlg::TestMail(const MailSettings& mail) {
    ShowPage(1);
    LogMessage(kMailTestStart);
    if (mail.strSmtp.empty() || mail.strUserName.empty() || mail.strPwd.empty() ||
        mail.strRecvName.empty() || mail.strContent.empty()) {
        LogMessage(kMailTestEmpty);
        FinishTest(false);
        return;
    }
    auto job = std::make_unique<MailJob>();
    static_cast<MailSettings&>(*job) = mail;
    job->hwndNotify = m_hWnd;
    job->nNotifyMsg = WM_MAILTEST_DONE;
    job->strSubject = FillPlaceholders(mail.strSubject, theSettings.LastIP, g_strNewIP, false);
    job->strContent =
        FillPlaceholders(mail.strContent, theSettings.LastIP, g_strNewIP, true) + kMailTestNote;
    job->strNewIP = kNoAddress;
    if (!StartWorker(MailWorker, std::move(job), kNoMailThread)) {
        FinishTest(false);
    }
}

// Only wParam counts: 0 is success, anything else failure.
plat::LRESULT CZembraDlg::OnMailTestDone(plat::WPARAM wParam, plat::LPARAM) {
    LogMessage(wParam != 0 ? kMailTestFailed : kMailTestOk);
    FinishTest(wParam == 0);
    return 0;
}
