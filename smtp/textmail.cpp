/*
 * Composes a mail in the form that follows DATA: header lines, a blank line, the Base64 body and
 * the closing dot line. Build reads the public fields and stores the result in rawMessage, which
 * GetLength and GetData then hand out. A field changed after Build does not reach those bytes
 * until Build runs again. The recipient walk reads the list itself, so it works without Build.
 */
#include "textmail.h"

#include <textcodec/base64.h>
#include <textcodec/textcodec.h>

namespace {

// Base64 of the narrow form of text, widened again; lineLength as CBase64::Encode takes it.
std::u16string EncodeText(const std::u16string& text, int lineLength) {
    // input points into bytes, so this string must stay alive and unchanged until the second
    // Encode.
    const std::string bytes = WideToAnsi(text.c_str());
    const auto* input = reinterpret_cast<const unsigned char*>(bytes.data());
    const int n = static_cast<int>(bytes.size());
    CBase64 base64;
    // The first pass has no buffer and gets just the size; the second fills a buffer of exactly
    // that size.
    const int size = base64.Encode(nullptr, input, n, 0, lineLength);
    if (size <= 0) {
        return {};
    }
    std::string encoded(static_cast<std::size_t>(size), '\0');
    if (base64.Encode(encoded.data(), input, n, size, lineLength) != size) {
        return {};
    }
    return AnsiToWide(encoded.c_str());
}

}  // namespace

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
    // The subject must stay one encoded word, so it is encoded without line breaks.
    text += u"Subject: =?GB2312?B?" + EncodeText(strMailSubject, 0) + u"?=\r\n";
    text += u"MIME-Version: 1.0\r\n";
    text += u"Content-Type:text/plain; charset=GB2312\r\n";
    text += u"Content-Transfer-Encoding: base64\r\n";
    text += u"\r\n";
    text += EncodeText(strBody, 76);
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
