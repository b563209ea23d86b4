#include "settings/data_exchange.h"

#include <climits>
#include <cstdint>
#include <string>

#include "platform/blanks.h"
#include "settings/settings_texts.h"

namespace {

std::u16string Decimal(int value) {
    std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Replaces the first %1 and then the first %2. The second search also sees the inserted text,
// which is harmless for the decimal numbers passed here.
std::u16string Fill(std::u16string text, const std::u16string& first,
                    const std::u16string& second = {}) {
    if (size_t at = text.find(u"%1"); at != std::u16string::npos) {
        text.replace(at, 2, first);
    }
    if (size_t at = text.find(u"%2"); at != std::u16string::npos) {
        text.replace(at, 2, second);
    }
    return text;
}

}  // namespace

bool ParseInteger(std::u16string_view whole, int& value) {
    const std::u16string_view text = plat::TrimBlanks(whole);
    size_t i = 0;
    const size_t end = text.size();
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == end) {
        return false;
    }
    std::int64_t n = 0;
    for (; i < end; ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            return false;
        }
        n = n * 10 + (text[i] - u'0');
        if (n > static_cast<std::int64_t>(INT_MAX) + 1) {
            return false;
        }
    }
    n = negative ? -n : n;
    if (n > INT_MAX || n < INT_MIN) {
        return false;
    }
    value = static_cast<int>(n);
    return true;
}

std::u16string OutOfRangeText(int minVal, int maxVal) {
    return Fill(kOutOfRange, Decimal(minVal), Decimal(maxVal));
}

std::u16string TooLongText(int nChars) {
    return Fill(kValueTooLong, Decimal(nChars));
}

void CDataExchange::Fail(int id, std::u16string_view message) {
    m_bFailed = true;
    plat::TheUi().MessageBoxW(m_hWnd, message);
    m_hWnd->SetFocusItem(id);
}

void DDX_Text(CDataExchange& dx, int id, std::u16string& value) {
    if (dx.m_bFailed) {
        return;
    }
    if (dx.m_bSaveAndValidate) {
        value = dx.m_hWnd->GetDlgItemTextW(id);
    } else {
        dx.m_hWnd->SetDlgItemTextW(id, value);
    }
}

void DDX_Text(CDataExchange& dx, int id, int& value) {
    if (dx.m_bFailed) {
        return;
    }
    if (!dx.m_bSaveAndValidate) {
        dx.m_hWnd->SetDlgItemTextW(id, Decimal(value));
        return;
    }
    int parsed = 0;
    if (!ParseInteger(dx.m_hWnd->GetDlgItemTextW(id), parsed)) {
        dx.Fail(id, kNotAnInteger);
        return;
    }
    value = parsed;
}

void DDX_Check(CDataExchange& dx, int id, bool& value) {
    if (dx.m_bFailed) {
        return;
    }
    if (dx.m_bSaveAndValidate) {
        value = dx.m_hWnd->IsDlgButtonChecked(id) != 0;
    } else {
        dx.m_hWnd->CheckDlgButton(id, value ? 1 : 0);
    }
}

void DDX_Radio(CDataExchange& dx, int firstId, int count, int& value) {
    if (dx.m_bFailed) {
        return;
    }
    if (dx.m_bSaveAndValidate) {
        // Stays -1 when no button of the group is checked. The buttons must have consecutive ids
        // from firstId.
        value = -1;
        for (int i = 0; i < count; ++i) {
            if (dx.m_hWnd->IsDlgButtonChecked(firstId + i)) {
                value = i;
                break;
            }
        }
    } else {
        // The one checked first, so a group that keeps one button checked never has none.
        if (value >= 0 && value < count) {
            dx.m_hWnd->CheckDlgButton(firstId + value, 1);
        }
        for (int i = 0; i < count; ++i) {
            if (i != value) {
                dx.m_hWnd->CheckDlgButton(firstId + i, 0);
            }
        }
    }
}

void DDV_MaxChars(CDataExchange& dx, int id, const std::u16string& value, int nChars) {
    if (dx.m_bFailed) {
        return;
    }
    if (!dx.m_bSaveAndValidate) {
        dx.m_hWnd->LimitText(id, nChars);
    } else if (value.size() > static_cast<size_t>(nChars)) {
        dx.Fail(id, TooLongText(nChars));
    }
}

void DDV_MinMaxInt(CDataExchange& dx, int id, int value, int minVal, int maxVal) {
    if (dx.m_bFailed || !dx.m_bSaveAndValidate) {
        return;
    }
    if (value < minVal || value > maxVal) {
        dx.Fail(id, OutOfRangeText(minVal, maxVal));
    }
}
