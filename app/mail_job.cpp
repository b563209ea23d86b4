#include "mail_job.h"

#include <memory>

#include "log/logger.h"
#include "platform/socket.h"
#include "resources.h"
#include "smtp.h"
#include "textcodec/textcodec.h"

namespace {

// Copies the text piece by piece, so inserted text is not searched again within the same call.
// With "a@HOSTNAMEb", the word "@HOSTNAME" and the value "pc", the match is at 1, from becomes 10
// and the result is "apcb". The word must not be empty, or from would never advance.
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

void Log(std::u16string_view a, std::u16string_view b = {}, std::u16string_view c = {},
         std::u16string_view d = {}, std::u16string_view e = {}) {
    theLogger.begin(3) << a << b << c << d << e;
    theLogger.end();
}

// wParam is 0 for success and 1 for failure. On success lParam points into the job's own strNewIP,
// so the receiver must copy the text if it wants to keep it after the job is gone.
void Report(const MailJob& job, bool ok) {
    plat::SendMessageW(job.hwndNotify, job.nNotifyMsg, ok ? 0 : 1,
                       ok ? reinterpret_cast<plat::LPARAM>(job.strNewIP.c_str()) : 0);
}

}  // namespace

std::u16string GetHostName() {
    std::u16string name = u"Unknown PC Name";
    char buffer[261] = {};
    if (plat::GetHostName(buffer, 260) == 0) {
        name = AnsiToWide(buffer);
    }
    return name;
}

std::u16string FillPlaceholders(const std::u16string& tmpl, const std::u16string& oldIp,
                                const std::u16string& newIp, bool signature) {
    std::u16string text = ReplaceAll(tmpl, u"@HOSTNAME", GetHostName());
    text = ReplaceAll(text, u"@OLDIP", oldIp);
    text = ReplaceAll(text, u"@NEWIP", newIp);
    if (signature) {
        text += u"\r\n\r\n";
        text += kAppCaption;
    }
    return text;
}

void MailWorker(void* param) {
    std::unique_ptr<MailJob> job(static_cast<MailJob*>(param));
    SMTP_HANDLE smtp = SMTP_Create();
    if (!smtp) {
        Log(u"邮件发送失败:无法初始化邮件模块.\r\n");
        Report(*job, false);
        return;
    }
    Log(u"连接到SMTP服务器:", job->strSmtp, u"...\r\n");
    if (!SMTP_Connect(smtp, job->strSmtp.c_str(), job->Port)) {
        Log(u"邮件发送失败:无法连接到: ", job->strSmtp, u".\r\n");
    } else {
        Log(u"成功连接到 ", job->strSmtp, u".\r\n");
        if (!SMTP_Login(smtp, job->strUserName.c_str(), job->strPwd.c_str())) {
            Log(u"邮件发送失败:登录失败.\r\n");
        } else {
            Log(u"登录成功 ", job->strUserName, u" ...\r\n");
            if (!SMTP_SendTextMail(smtp, job->strSubject.c_str(), job->strContent.c_str(),
                                   job->strUserName.c_str(), job->strRecvName.c_str())) {
                Log(u"邮件发送失败:未知原因.\r\n");
            } else {
                Log(u"邮件发送成功,", job->strUserName, u" -> ", job->strRecvName, u".\r\n");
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
