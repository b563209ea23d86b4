// The settings page's IP source and mail tests, and the start of a notification mail.
#include <algorithm>

#include "iplookup/ip_query.h"
#include "log/logger.h"
#include "mail_job.h"
#include "platform/thread.h"
#include "settings/app_settings.h"
#include "textcodec/ascii_case.h"
#include "zembra_dlg.h"

namespace {

void Log(std::u16string_view text) {
    theLogger.begin(3) << text;
    theLogger.end();
}

}  // namespace

void CZembraDlg::TestIpSource(const std::u16string& source, const std::u16string& format) {
    ShowPage(1);
    Log(u"开始测试IP源...\r\n");
    if (source.empty() || format.empty()) {
        Log(u"测试结束: IP源或格式字符串不能为空.\r\n");
        FinishTest(false);
        return;
    }
    if (LowerAscii(source).find(u"http://") == std::u16string::npos) {
        Log(u"测试结束: IP源要包含\"http://\" .\r\n");
        FinishTest(false);
        return;
    }
    if (format.find(u'*') == std::u16string::npos) {
        Log(u"测试结束: 格式字符串中至少应该包含一个 \"*\" 字符.\r\n");
        FinishTest(false);
        return;
    }
    auto* job = new IpQueryJob;
    job->strIPSource = source;
    job->strFmt = format;
    job->hNotifyWnd = m_hWnd;
    job->nNotifyMsg = WM_IPTEST_DONE;
    if (!plat::BeginThread(IpQueryThreadProc, job)) {
        delete job;
        Log(u"无法启动查询线程.\r\n");
        FinishTest(false);
    }
}

plat::LRESULT CZembraDlg::OnIpTestDone(plat::WPARAM wParam, plat::LPARAM) {
    Log(wParam == 0 ? u"测试结束:成功.\r\n" : u"测试结束:失败.\r\n");
    FinishTest(wParam == 0);
    return 0;
}

void CZembraDlg::StartMailJob(const std::u16string& oldIp, const std::u16string& newIp) {
    auto* job = new MailJob;
    job->hwndNotify = m_hWnd;
    job->nNotifyMsg = WM_MAIL_DONE;
    job->strSubject = FillPlaceholders(theSettings.strSubject, oldIp, newIp, false);
    job->strContent = FillPlaceholders(theSettings.strContent, oldIp, newIp, true);
    job->strNewIP = newIp;
    job->strSmtp = theSettings.strSmtp;
    job->Port = theSettings.Port;
    job->strUserName = theSettings.strUserName;
    job->strPwd = theSettings.strPwd;
    job->strRecvName = theSettings.strRecvName;
    if (!plat::BeginThread(MailWorker, job)) {
        delete job;
        Log(u"无法启动邮件线程.\r\n");
        FinishCheck(false);
    }
}

void CZembraDlg::TestMail(const std::u16string& server, int port, const std::u16string& user,
                          const std::u16string& password, const std::u16string& recipients,
                          const std::u16string& subject, const std::u16string& body) {
    ShowPage(1);
    Log(u"开始测试邮件...\r\n");
    if (server.empty() || user.empty() || password.empty() || recipients.empty() || body.empty()) {
        Log(u"测试邮件结束: SMTP服务器地址/发件人/收件人/密码/内容 不能为空.\r\n");
        FinishTest(false);
        return;
    }
    auto* job = new MailJob;
    job->hwndNotify = m_hWnd;
    job->nNotifyMsg = WM_MAILTEST_DONE;
    job->strSubject = FillPlaceholders(subject, theSettings.LastIP, g_strNewIP, false);
    job->strContent = FillPlaceholders(body, theSettings.LastIP, g_strNewIP, true) +
                      u"\r\n\r\n(注:实际运行时,会用真实的IP地址代替0.0.0.0.)\r\n";
    job->strNewIP = kNoAddress;
    job->strSmtp = server;
    job->Port = port;
    job->strUserName = user;
    job->strPwd = password;
    job->strRecvName = recipients;
    if (!plat::BeginThread(MailWorker, job)) {
        delete job;
        Log(u"无法启动邮件线程.\r\n");
        FinishTest(false);
    }
}

plat::LRESULT CZembraDlg::OnMailTestDone(plat::WPARAM wParam, plat::LPARAM) {
    Log(wParam != 0 ? u"邮件测试结束: 失败.\r\n" : u"邮件测试结束: 成功.\r\n");
    FinishTest(wParam == 0);
    return 0;
}
