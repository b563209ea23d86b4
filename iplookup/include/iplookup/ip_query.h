// The IP source query: a worker thread that fetches the IP source page, decodes it, cuts
// the address out with the format pattern, logs every stage and reports once to a window.
#pragma once

#include <string>

#include "platform/window.h"

// The result messages: wParam 0 and lParam the NUL-terminated address (valid for the
// call) on success; wParam 1 and lParam 0 on failure, whose cause has been logged.
inline constexpr unsigned WM_IPQUERY_DONE = plat::kWmUser + 1;  // a scheduled check
inline constexpr unsigned WM_IPTEST_DONE = plat::kWmUser + 2;   // the IP source test

// The longest a query may take: a server that trickles its bytes, or never answers,
// holds a worker no longer than this.
inline constexpr int kQueryDeadlineMs = 60000;

// The request handed to one worker, which owns it from the start and deletes it.
struct IpQueryJob {
    std::u16string strIPSource;
    // As the user typed it: the escapes \r, \t and \n are still two characters each.
    std::u16string strFmt;
    plat::HWND hNotifyWnd = nullptr;
    unsigned nNotifyMsg = WM_IPQUERY_DONE;
    // How long the whole query may take, from the connect to the last byte of the page,
    // in milliseconds.
    int nDeadlineMs = kQueryDeadlineMs;
};

// The worker thread function; param is a heap IpQueryJob (new), which it deletes.
void IpQueryThreadProc(void* param);
