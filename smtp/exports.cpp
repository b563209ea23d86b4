// The seven exports: each forwards to the session behind the handle. POSIX sockets need
// no start-up, so nothing runs when the library is loaded.
#include <smtp.h>

#include <new>
#include <string>
#include <vector>

#include <textcodec/textcodec.h>

#include "session.h"
#include "textmail.h"

namespace {

static_assert(sizeof(SMTP_CHAR) == sizeof(char16_t), "the interface text is UTF-16");

const char16_t* Text(const SMTP_CHAR* text) {
    return reinterpret_cast<const char16_t*>(text);
}

std::u16string Copy(const SMTP_CHAR* text) {
    return text != nullptr ? std::u16string(Text(text)) : std::u16string();
}

CSMTP* Session(SMTP_HANDLE handle) {
    return static_cast<CSMTP*>(handle);
}

// Entries are separated by "," or ";"; empty entries are dropped, blanks are kept.
void SplitRecipients(const std::u16string& recipients, std::vector<std::u16string>& out) {
    const std::u16string text = recipients + u",";
    std::size_t start = 0;
    for (std::size_t end = text.find_first_of(u",;"); end != std::u16string::npos;
         end = text.find_first_of(u",;", start)) {
        if (end > start) {
            out.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" {

SMTP_API SMTP_HANDLE SMTP_Create(void) {
    return new (std::nothrow) CSMTP;
}

SMTP_API int SMTP_Connect(SMTP_HANDLE handle, const SMTP_CHAR* server, int port) {
    if (handle == nullptr) {
        return 0;
    }
    return Session(handle)->Connect(Text(server), port);
}

SMTP_API int SMTP_Login(SMTP_HANDLE handle, const SMTP_CHAR* user, const SMTP_CHAR* password) {
    if (handle == nullptr) {
        return 0;
    }
    return Session(handle)->Login(Text(user), Text(password));
}

SMTP_API int SMTP_SendTextMail(SMTP_HANDLE handle, const SMTP_CHAR* subject, const SMTP_CHAR* body,
                               const SMTP_CHAR* from, const SMTP_CHAR* recipients) {
    if (handle == nullptr) {
        return 0;
    }
    CTextMail mail;
    mail.strMailSubject = Copy(subject);
    mail.strFrom = Copy(from);
    SplitRecipients(Copy(recipients), mail.arrRecipients);
    mail.strBody = Copy(body);
    return Session(handle)->SendMail(&mail);
}

SMTP_API int SMTP_Disconnect(SMTP_HANDLE handle) {
    if (handle == nullptr) {
        return 0;
    }
    return Session(handle)->Disconnect();
}

SMTP_API int SMTP_Destroy(SMTP_HANDLE handle) {
    if (handle == nullptr) {
        return 0;
    }
    delete Session(handle);
    return 1;
}

SMTP_API void SMTP_Debug(void) {
    WideToAnsi(u"测试 WtoA等函数");
}

}  // extern "C"
