// The notification mail: a job record handed to a worker thread that sends one mail
// through the mail library and hands its result, once, to the job's callback.
#pragma once

#include <functional>
#include <string>

#include "settings/app_settings.h"

// What became of one mail, and for which address it was sent.
struct MailResult {
    bool sent = false;
    std::u16string address;
};

// The mail settings, with the subject and body templates filled in.
struct MailJob : MailSettings {
    std::u16string strNewIP;
    // Called once on the worker thread, after the session has ended; it hands the result
    // on to the thread that owns the mail.
    std::function<void(MailResult)> onDone;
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
