// The log view: the log page's edit, which keeps within its text limit by dropping its
// oldest lines.
#include "resources.h"
#include "zembra_dlg.h"

namespace {
// AppendLogText drops a block of this many lines at once, so a full log need not be trimmed again
// for each line that follows.
constexpr int kLinesDropped = 200;
}

plat::LRESULT CZembraDlg::OnLogAppend(plat::WPARAM, plat::LPARAM lParam) {
    AppendLogText(reinterpret_cast<const char16_t*>(lParam));
    return 0;
}

// A null text, or a log page that does not exist yet or any more, makes this return without
// effect; the line is then not shown here.
void CZembraDlg::AppendLogText(const char16_t* text) {
    plat::HWND page = m_pageLog.GetSafeHwnd();
    if (!text || !page || !plat::TheUi().IsWindow(page)) {
        return;
    }
    std::u16string_view line(text);
    int limit = page->GetLimitText(IDC_LOG_EDIT);
    int length = page->GetTextLength(IDC_LOG_EDIT);
    // The sum is taken in long long because two large int lengths could overflow. With a limit of
    // 30000 and 29990 characters held, a line of 10 already triggers the trim.
    if (static_cast<long long>(length) + static_cast<long long>(line.size()) >= limit) {
        int start = page->LineIndex(IDC_LOG_EDIT, kLinesDropped);
        page->SetSel(IDC_LOG_EDIT, 0, start);
        page->ScrollCaret(IDC_LOG_EDIT);
        page->ReplaceSel(IDC_LOG_EDIT, u"");
    }
    page->SetSel(IDC_LOG_EDIT, length, length);
    page->ScrollCaret(IDC_LOG_EDIT);
    page->ReplaceSel(IDC_LOG_EDIT, line);
}

void CZembraDlg::OnClearLog() {
    plat::HWND page = m_pageLog.GetSafeHwnd();
    if (!page || !plat::TheUi().IsWindow(page)) {
        return;
    }
    // The range 0 to -1 selects the whole text, which the empty replacement then removes.
    page->SetSel(IDC_LOG_EDIT, 0, -1);
    page->ScrollCaret(IDC_LOG_EDIT);
    page->ReplaceSel(IDC_LOG_EDIT, u"");
}
