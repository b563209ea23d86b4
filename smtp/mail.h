// The mail message a session sends: it names its sender and recipients and builds the
// bytes that follow DATA.
#pragma once

#include <chrono>
#include <string>

class CMail {
  public:
    virtual ~CMail();

    // The Date header value of the current time, as UTC.
    virtual std::u16string GetDate();

    // Number of bytes of the built message.
    virtual int GetLength() = 0;
    // The built message; valid until the next Build or the end of the mail.
    virtual const char* GetData() = 0;
    // Composes the message from its fields.
    virtual void Build() = 0;

    virtual std::u16string GetSubject() = 0;
    virtual std::u16string GetFrom() = 0;
    // The first recipient, position set to 1; empty (position kept) when there is none.
    virtual std::u16string GetFirstRecipient(int& position) = 0;
    // The recipient at position, which then advances; empty (position kept) past the end.
    virtual std::u16string GetNextRecipient(int& position) = 0;

    // "Mon, 1 Mar 2021 09:05:03 -0000" for that moment.
    static std::u16string FormatDate(std::chrono::sys_seconds time);
};
