// A plain-text mail: subject and body in Base64, as GB2312 text when every character fits
// it, as GB18030 otherwise.
#pragma once

#include <string>
#include <vector>

#include "mail.h"

class CTextMail : public CMail {
  public:
    int GetLength() override;
    const char* GetData() override;
    void Build() override;

    std::u16string GetSubject() override;
    std::u16string GetFrom() override;
    std::u16string GetFirstRecipient(int& position) override;
    std::u16string GetNextRecipient(int& position) override;

    // A new Message-ID value, without its angle brackets: random@host, unique per mail.
    virtual std::u16string MakeMessageId();

    // Filled in directly by the composer of the mail.
    std::u16string strMailSubject;
    std::u16string strFrom;                     // without angle brackets
    std::vector<std::u16string> arrRecipients;  // without angle brackets, no empty entry
    std::u16string strBody;

  private:
    std::string rawMessage;       // the bytes that follow DATA; empty until Build
    std::u16string strMessageId;  // made by the first Build, kept by later ones
};
