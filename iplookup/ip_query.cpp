/*
 * Takes one query from job to result: the page is fetched, decoded to UTF-16 and searched with the
 * job's pattern, and the first stage that fails ends the query. The outcome goes to the job's
 * window as one message: wParam 0 with the address in lParam, or wParam 1 without one.
 */
#include "iplookup/ip_query.h"

#include <memory>

#include "iplookup/page_fetch.h"
#include "iplookup/page_text.h"
#include "iplookup/pattern.h"
#include "log/logger.h"
#include "query_texts.h"

namespace {

// Everything of one query up to the address: fetch, decode, extract. The page and its
// text are freed when it returns, before the result is sent.
bool RunQuery(const IpQueryJob& job, char16_t (&address)[kMaxAddress + 1]) {
    FetchedPage page;
    if (!FetchPage(job.strIPSource, plat::DeadlineIn(job.nDeadlineMs), page)) {
        // FetchPage has already logged the reason.
        return false;
    }
    if (page.body.empty()) {
        LogMessage(kEmptyPage);
        return false;
    }
    const PageText text = DecodePage(page.body);
    if (text.length <= 0) {
        LogMessage(kEmptyText);
        return false;
    }
    std::u16string found;
    switch (ExtractAddress(job.strFmt, text.text, found)) {
        case Extraction::Found:
            break;
        case Extraction::NotFound:
            LogMessage(kNotFound, job.strFmt, kNotFoundEnd);
            return false;
        case Extraction::TooLong:
            LogMessage(kTooLong, job.strFmt, kTooLongMid, kMaxAddress, kTooLongEnd);
            return false;
    }
    // ExtractAddress reports more than kMaxAddress characters as TooLong, so this fits, and the
    // caller's zeroed array keeps a NUL behind the copy.
    found.copy(address, found.size());
    LogMessage(kFound, found, kFoundMid, job.strFmt, kFoundEnd);
    return true;
}

}  // namespace

void IpQueryThreadProc(void* param) {
    // Owns the job from here on, so every return frees it.
    std::unique_ptr<IpQueryJob> job(static_cast<IpQueryJob*>(param));
    if (!job) {
        return;
    }
    char16_t address[kMaxAddress + 1] = {};
    if (RunQuery(*job, address)) {
        // The text lives in this stack frame, so the receiver must copy it before its handler
        // returns.
        plat::SendMessageW(job->hNotifyWnd, job->nNotifyMsg, 0,
                           reinterpret_cast<plat::LPARAM>(address));
    } else {
        plat::SendMessageW(job->hNotifyWnd, job->nNotifyMsg, 1, 0);
    }
}
