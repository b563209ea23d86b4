// Dialog data exchange: members shown in controls and taken back from them, with the
// limits checked on the way back. The first rejected value shows the platform's message,
// moves the focus to its control and stops the exchange: every later call does nothing.
#pragma once

#include <string>

#include "platform/window.h"

class CDataExchange {
  public:
    CDataExchange(plat::HWND hwnd, bool bSaveAndValidate)
        : m_hWnd(hwnd), m_bSaveAndValidate(bSaveAndValidate) {}

    // Tells the user why the value of control id was refused; the exchange stops.
    void Fail(int id, std::u16string_view message);

    plat::HWND m_hWnd;
    bool m_bSaveAndValidate;  // true: controls to members, checking the limits
    bool m_bFailed = false;
};

void DDX_Text(CDataExchange& dx, int id, std::u16string& value);
// An integer: blanks, an optional sign and digits, nothing else.
void DDX_Text(CDataExchange& dx, int id, int& value);
void DDX_Check(CDataExchange& dx, int id, bool& value);
// A group of radio buttons with the ids firstId to firstId + count - 1: value is the index
// of the checked one, -1 for none.
void DDX_Radio(CDataExchange& dx, int firstId, int count, int& value);
// The limits. On the way in a length limit also stops the edit taking more characters.
void DDV_MaxChars(CDataExchange& dx, int id, const std::u16string& value, int nChars);
void DDV_MinMaxInt(CDataExchange& dx, int id, int value, int minVal, int maxVal);

// The checks behind them, for values that come from elsewhere than a control: whether
// the text is an integer (blanks, an optional sign and digits), and the messages of a
// refused integer and of a too long text.
bool ParseInteger(std::u16string_view text, int& value);
std::u16string OutOfRangeText(int minVal, int maxVal);
std::u16string TooLongText(int nChars);
