// The notification mail: a job record handed to a worker thread that sends one mail
// through the mail library and reports once to the main window.
#pragma once

#include <string>

#include "platform/window.h"
#include "settings/app_settings.h"

inline constexpr unsigned WM_MAIL_DONE = plat::kWmUser + 3;
inline constexpr unsigned WM_MAILTEST_DONE = plat::kWmUser + 4;

// The mail settings, with the subject and body templates filled in.
struct MailJob : MailSettings {
    std::u16string strNewIP;
    plat::HWND hwndNotify = nullptr;
    unsigned nNotifyMsg = WM_MAIL_DONE;
};

// The local host name, or "Unknown PC Name" when it cannot be read.
std::u16string GetHostName();

// The template with @HOSTNAME, @OLDIP and @NEWIP filled in, and the signature appended
// when asked for.
std::u16string FillPlaceholders(const std::u16string& tmpl, const std::u16string& oldIp,
                                const std::u16string& newIp, bool signature);

// The server as the mail library takes it: "smtps://HOST" for TLS from the first byte,
// "starttls://HOST" for STARTTLS required, the bare host for a plain session.
std::u16string MailServerText(const std::u16string& host, int nSecurity);

// The worker: param is a heap MailJob, which it deletes.
void MailWorker(void* param);
