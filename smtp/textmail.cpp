#include "textmail.h"

#include <chrono>
#include <cstdio>
#include <random>

#include <platform/socket.h>
#include <textcodec/base64.h>
#include <textcodec/mail_charset.h>
#include <textcodec/textcodec.h>

namespace {

// Base64 of bytes, as text; lineLength as CBase64::Encode takes it.
std::u16string Base64Text(const std::string& bytes, int lineLength) {
    const auto* input = reinterpret_cast<const unsigned char*>(bytes.data());
    const int n = static_cast<int>(bytes.size());
    CBase64 base64;
    const int size = base64.Encode(nullptr, input, n, 0, lineLength);
    if (size <= 0) {
        return {};
    }
    std::string encoded(static_cast<std::size_t>(size), '\0');
    if (base64.Encode(encoded.data(), input, n, size, lineLength) != size) {
        return {};
    }
    // Base64 is ASCII: each byte is one UTF-16 unit.
    return std::u16string(encoded.begin(), encoded.end());
}

// The local host name as the right side of a Message-ID: the letters, digits, dots and
// hyphens of a domain name only, "localhost" when none are left.
std::u16string MessageIdHost() {
    constexpr int kHostNameSize = 256;
    char host[kHostNameSize] = {};
    plat::GetHostName(host, kHostNameSize - 1);
    std::u16string out;
    for (const char* c = host; *c != '\0'; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        const bool digit = *c >= '0' && *c <= '9';
        if (letter || digit || *c == '.' || *c == '-') {
            out += static_cast<char16_t>(*c);
        }
    }
    const bool usable = !out.empty() && out.front() != u'.' && out.back() != u'.' &&
                        out.find(u"..") == std::u16string::npos;
    return usable ? out : u"localhost";
}

}  // namespace

std::u16string CTextMail::MakeMessageId() {
    // The time keeps two ids of one host apart even if the random numbers repeated; the
    // random part keeps apart the mails of one moment.
    std::random_device device;
    const unsigned long long random = (static_cast<unsigned long long>(device()) << 32) |
                                      static_cast<unsigned long long>(device());
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char left[64];
    const int n = std::snprintf(left, sizeof left, "%llx.%016llx",
                                static_cast<unsigned long long>(now), random);
    return std::u16string(left, left + (n > 0 ? n : 0)) + u"@" + MessageIdHost();
}

int CTextMail::GetLength() {
    return static_cast<int>(rawMessage.size());
}

const char* CTextMail::GetData() {
    // The pointer leads into rawMessage, so another Build makes it stale.
    return rawMessage.data();
}

void CTextMail::Build() {
    rawMessage.clear();

    std::u16string text;
    text += u"Date: " + GetDate() + u"\r\n";
    if (strMessageId.empty()) {
        strMessageId = MakeMessageId();
    }
    text += u"Message-ID: <" + strMessageId + u">\r\n";
    text += u"From: <" + strFrom + u">\r\n";
    text += u"X-Mailer: Tavo SMTP\r\n";
    text += u"Reply-To: <" + strFrom + u">\r\n";
    text += u"X-Priority: 3 (Normal)\r\n";
    text += u"To: ";
    for (std::size_t i = 0; i < arrRecipients.size(); ++i) {
        if (i > 0) {
            text += u",";
        }
        text += u"<" + arrRecipients[i] + u">";
    }
    text += u"\r\n";
    // Subject and body each carry the label of their own bytes: GB2312 where it holds
    // every character, GB18030 otherwise. The subject must stay one encoded word, so it
    // is encoded without line breaks.
    const MailText subject = EncodeMailText(strMailSubject);
    const MailText body = EncodeMailText(strBody);
    text += u"Subject: =?" + std::u16string(subject.charset) + u"?B?" +
            Base64Text(subject.bytes, 0) + u"?=\r\n";
    text += u"MIME-Version: 1.0\r\n";
    text += u"Content-Type:text/plain; charset=" + std::u16string(body.charset) + u"\r\n";
    text += u"Content-Transfer-Encoding: base64\r\n";
    text += u"\r\n";
    text += Base64Text(body.bytes, 76);
    // Base64 lines and header lines never begin with a dot, so no dot-stuffing is needed.
    text += u"\r\n.\r\n";

    rawMessage = WideToAnsi(text.c_str());
}

std::u16string CTextMail::GetSubject() {
    return strMailSubject;
}

std::u16string CTextMail::GetFrom() {
    return strFrom;
}

std::u16string CTextMail::GetFirstRecipient(int& position) {
    if (arrRecipients.empty()) {
        return {};
    }
    position = 1;
    return arrRecipients.front();
}

std::u16string CTextMail::GetNextRecipient(int& position) {
    // position is the index of the next entry. With two recipients, GetFirstRecipient sets it to
    // 1, this call returns entry 1 and sets 2, and the call after that returns the empty text that
    // marks the end.
    if (position < 0 || static_cast<std::size_t>(position) >= arrRecipients.size()) {
        return {};
    }
    return arrRecipients[static_cast<std::size_t>(position++)];
}
