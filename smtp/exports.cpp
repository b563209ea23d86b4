// The exports: each forwards to the session behind the handle. POSIX sockets need
// no start-up, so nothing runs when the library is loaded.
#include <smtp.h>

#include <algorithm>
#include <string>
#include <string_view>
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

// Entries are separated by "," or ";" and lose the blanks around them ("a@x, b@y" is
// two addresses, not one beginning with a blank); entries left empty are dropped.
void SplitRecipients(const std::u16string& recipients, std::vector<std::u16string>& out) {
    constexpr std::u16string_view kBlanks = u" \t";
    const std::u16string text = recipients + u",";
    std::size_t start = 0;
    for (std::size_t end = text.find_first_of(u",;"); end != std::u16string::npos;
         end = text.find_first_of(u",;", start)) {
        const std::size_t first = text.find_first_not_of(kBlanks, start);
        if (first < end) {
            const std::size_t last = text.find_last_not_of(kBlanks, end - 1);
            out.push_back(text.substr(first, last + 1 - first));
        }
        start = end + 1;
    }
}

// Runs one export's work so that nothing it throws (a failed allocation while copying a
// text) crosses into a C caller: that is a failure like any other.
template <class Work>
int Guarded(Work work) noexcept {
    try {
        return work();
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" {

SMTP_API SMTP_HANDLE SMTP_Create(void) {
    try {
        return new CSMTP;
    } catch (...) {
        return nullptr;
    }
}

SMTP_API int SMTP_Connect(SMTP_HANDLE handle, const SMTP_CHAR* server, int port) {
    if (handle == nullptr) {
        return 0;
    }
    return Guarded([&] { return Session(handle)->Connect(Text(server), port); });
}

SMTP_API int SMTP_Login(SMTP_HANDLE handle, const SMTP_CHAR* user, const SMTP_CHAR* password) {
    if (handle == nullptr) {
        return 0;
    }
    return Guarded([&] { return Session(handle)->Login(Text(user), Text(password)); });
}

SMTP_API int SMTP_SendTextMail(SMTP_HANDLE handle, const SMTP_CHAR* subject, const SMTP_CHAR* body,
                               const SMTP_CHAR* from, const SMTP_CHAR* recipients) {
    if (handle == nullptr) {
        return 0;
    }
    return Guarded([&] {
        CTextMail mail;
        mail.strMailSubject = Copy(subject);
        mail.strFrom = Copy(from);
        SplitRecipients(Copy(recipients), mail.arrRecipients);
        mail.strBody = Copy(body);
        return Session(handle)->SendMail(&mail);
    });
}

SMTP_API int SMTP_Disconnect(SMTP_HANDLE handle) {
    if (handle == nullptr) {
        return 0;
    }
    return Guarded([&] { return Session(handle)->Disconnect(); });
}

SMTP_API int SMTP_Destroy(SMTP_HANDLE handle) {
    if (handle == nullptr) {
        return 0;
    }
    // The session's QUIT runs here, where a failure can be caught, rather than in the
    // destructor; the handle is freed either way.
    Guarded([&] { return Session(handle)->Disconnect(); });
    delete Session(handle);
    return 1;
}

SMTP_API int SMTP_GetLastError(SMTP_HANDLE handle, SMTP_CHAR* buffer, int size) {
    if (handle == nullptr || buffer == nullptr || size < 1) {
        return 0;
    }
    return Guarded([&] {
        const std::u16string reason = Session(handle)->GetReason();
        std::size_t length = std::min(reason.size(), static_cast<std::size_t>(size - 1));
        // A reason cut short never ends in half a surrogate pair.
        if (length > 0 && length < reason.size() && reason[length - 1] >= 0xD800 &&
            reason[length - 1] <= 0xDBFF) {
            --length;
        }
        auto* out = reinterpret_cast<char16_t*>(buffer);
        reason.copy(out, length);
        out[length] = u'\0';
        return 1;
    });
}

SMTP_API void SMTP_Debug(void) {
    Guarded([] {
        WideToAnsi(u"测试 WtoA等函数");
        return 1;
    });
}

}  // extern "C"
