// The bytes of a mail's subject and body: GB2312 when every character has a GB2312 code,
// otherwise GB18030, which has a code for every character. The same bytes on every system,
// whatever its own code page.
#pragma once

#include <string>
#include <string_view>

struct MailText {
    std::string bytes;
    const char16_t* charset;  // the label for the bytes: u"GB2312" or u"GB18030"
};

// An unpaired surrogate, which stands for no character, becomes "?".
MailText EncodeMailText(std::u16string_view text);
