#include "mail_job.h"

#include <memory>

#include "engine_texts.h"
#include "log_text.h"
#include "platform/socket.h"
#include "settings/app_settings.h"
#include "smtp.h"
#include "textcodec/textcodec.h"

namespace {

std::u16string ReplaceAll(const std::u16string& text, std::u16string_view word,
                          const std::u16string& by) {
    std::u16string out;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(word, from);
        if (at == std::u16string::npos) {
            out.append(text, from, std::u16string::npos);
            return out;
        }
        out.append(text, from, at - from);
        out += by;
        from = at + word.size();
    }
}

void Report(const MailJob& job, bool ok) {
    if (job.onDone) {
        job.onDone(MailResult{ok, job.strNewIP});
    }
}

constexpr int kReasonSize = 256;

// The reason the library gives for the failure just logged, as a line of its own.
void LogReason(SMTP_HANDLE smtp) {
    SMTP_CHAR reason[kReasonSize] = {};
    if (SMTP_GetLastError(smtp, reason, kReasonSize)) {
        LogLine(kMailReason, reinterpret_cast<const char16_t*>(reason));
    }
}

// The same for a failed connection, with the server and port it was made to.
void LogConnectReason(SMTP_HANDLE smtp, const MailJob& job) {
    SMTP_CHAR reason[kReasonSize] = {};
    if (SMTP_GetLastError(smtp, reason, kReasonSize)) {
        LogLine(kMailConnectReason, job.strSmtp, job.Port,
                reinterpret_cast<const char16_t*>(reason));
    }
}

// Logs in when a password is set; a server that relays without a login gets none.
bool LogIn(SMTP_HANDLE smtp, const MailJob& job) {
    if (job.strPwd.empty()) {
        LogLine(kMailNoLogin);
        return true;
    }
    if (!SMTP_Login(smtp, SmtpText(job.strUserName.c_str()), SmtpText(job.strPwd.c_str()))) {
        LogLine(kMailLoginFailed);
        LogReason(smtp);
        return false;
    }
    LogLine(kMailLoggedIn, job.strUserName);
    return true;
}

}  // namespace

std::u16string GetHostName() {
    std::u16string name = kUnknownHost;
    char buffer[261] = {};
    if (plat::GetHostName(buffer, 260) == 0) {
        name = AnsiToWide(buffer);
    }
    return name;
}

std::u16string FillPlaceholders(const std::u16string& tmpl, const std::u16string& oldIp,
                                const std::u16string& newIp, bool signature) {
    std::u16string text = ReplaceAll(tmpl, kHostPlaceholder, GetHostName());
    text = ReplaceAll(text, kOldIpPlaceholder, oldIp);
    text = ReplaceAll(text, kNewIpPlaceholder, newIp);
    if (signature) {
        text += kMailSignatureGap;
        text += kAppCaption;
    }
    return text;
}

std::u16string MailServerText(const std::u16string& host, int nSecurity) {
    switch (nSecurity) {
        case kSecurityTls:
            return kTlsScheme + host;
        case kSecurityStartTls:
            return kStartTlsScheme + host;
        default:
            return host;
    }
}

void MailWorker(void* param) {
    std::unique_ptr<MailJob> job(static_cast<MailJob*>(param));
    SMTP_HANDLE smtp = SMTP_Create();
    if (!smtp) {
        LogLine(kMailNoSession);
        Report(*job, false);
        return;
    }
    LogLine(kMailConnecting, job->strSmtp);
    // The log names the server as the user wrote it; the library gets its security too.
    const std::u16string server = MailServerText(job->strSmtp, job->nSecurity);
    if (!SMTP_Connect(smtp, SmtpText(server.c_str()), job->Port)) {
        LogLine(kMailNoConnect, job->strSmtp);
        LogConnectReason(smtp, *job);
    } else {
        LogLine(kMailConnected, job->strSmtp);
        if (LogIn(smtp, *job)) {
            if (!SMTP_SendTextMail(
                    smtp, SmtpText(job->strSubject.c_str()), SmtpText(job->strContent.c_str()),
                    SmtpText(job->strUserName.c_str()), SmtpText(job->strRecvName.c_str()))) {
                LogLine(kMailSendFailed);
                LogReason(smtp);
            } else {
                LogLine(kMailSent, job->strUserName, job->strRecvName);
                // The session ends with its QUIT before the result goes out, so a run
                // that exits on the result never leaves the server mid-conversation.
                SMTP_Destroy(smtp);
                Report(*job, true);
                return;
            }
        }
    }
    SMTP_Destroy(smtp);
    Report(*job, false);
}
