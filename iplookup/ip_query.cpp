#include "iplookup/ip_query.h"

#include <memory>
#include <utility>

#include "iplookup/page_fetch.h"
#include "iplookup/page_text.h"
#include "iplookup/pattern.h"
#include "log/logger.h"
#include "query_texts.h"

namespace {

IpQueryResult Failed(QueryReason reason, std::u16string detail = {}) {
    IpQueryResult result;
    result.reason = reason;
    result.detail = std::move(detail);
    return result;
}

// Everything of one query up to the address: fetch, decode, extract. The page and its
// text are freed when it returns, before the result is handed over.
IpQueryResult RunQuery(const IpQueryJob& job) {
    FetchedPage page;
    if (!FetchPage(job.strIPSource, plat::DeadlineIn(job.nDeadlineMs), page)) {
        return Failed(QueryReason::NoPage);
    }
    if (page.body.empty()) {
        LogMessage(kEmptyPage);
        return Failed(QueryReason::EmptyPage);
    }
    const PageText text = DecodePage(page.body);
    if (text.length <= 0) {
        LogMessage(kEmptyText);
        return Failed(QueryReason::EmptyText);
    }
    IpQueryResult result;
    switch (ExtractAddress(job.strFmt, text.text, result.address)) {
        case Extraction::Found:
            break;
        case Extraction::NotFound:
            LogMessage(kNotFound, job.strFmt, kNotFoundEnd);
            return Failed(QueryReason::NotFound, job.strFmt);
        case Extraction::TooLong:
            LogMessage(kTooLong, job.strFmt, kTooLongMid, kMaxAddress, kTooLongEnd);
            return Failed(QueryReason::TooLong, job.strFmt);
    }
    LogMessage(kFound, result.address, kFoundMid, job.strFmt, kFoundEnd);
    result.reason = QueryReason::None;
    return result;
}

}  // namespace

void IpQueryThreadProc(void* param) {
    std::unique_ptr<IpQueryJob> job(static_cast<IpQueryJob*>(param));
    if (!job) {
        return;
    }
    IpQueryResult result = RunQuery(*job);
    if (job->onDone) {
        job->onDone(std::move(result));
    }
}
