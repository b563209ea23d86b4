#include "iplookup/ip_query.h"

#include <memory>
#include <utility>

#include "iplookup/interface_choice.h"
#include "iplookup/page_fetch.h"
#include "iplookup/page_text.h"
#include "iplookup/pattern.h"
#include "log/logger.h"
#include "query_texts.h"

namespace {

// The IPv6 sources answer with the bare address and a line break after it, which a format
// of "*" takes along: their address is taken without the blanks and line ends around it.
void Trim(std::u16string& text) {
    constexpr std::u16string_view kBlanks = u" \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::u16string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

IpQueryResult Failed(QueryReason reason, std::u16string detail = {}) {
    IpQueryResult result;
    result.reason = reason;
    result.detail = std::move(detail);
    return result;
}

// The address an interface holds, in place of a page's; the reason is NoPage when none.
IpQueryResult ReadInterface(const IpQueryJob& job) {
    const std::u16string name = job.strIPSource.substr(kInterfacePrefix.size());
    const bool six = job.family == plat::Family::kIPv6;
    IpQueryResult result;
    switch (InterfaceAddressOf(name, six ? 6 : 4, result.address)) {
        case InterfaceChoice::NoInterface:
            LogMessage(kInterfaceRead, name, kInterfaceMissing);
            return Failed(QueryReason::NoPage);
        case InterfaceChoice::NoSuitableAddress:
            LogMessage(kInterfaceRead, name, six ? kInterfaceNoIPv6 : kInterfaceNoIPv4);
            return Failed(QueryReason::NoPage);
        case InterfaceChoice::Failed:
            LogMessage(kInterfaceRead, name, kInterfaceUnlisted);
            return Failed(QueryReason::NoPage);
        case InterfaceChoice::Found:
            break;
    }
    LogMessage(kInterfaceRead, name, kInterfaceFound, result.address, kInterfaceFoundEnd);
    result.reason = QueryReason::None;
    return result;
}

// Everything of one query up to the address: fetch, decode, extract. The page and its
// text are freed when it returns, before the result is handed over.
IpQueryResult RunQuery(const IpQueryJob& job) {
    if (NamesInterface(job.strIPSource)) {
        return ReadInterface(job);
    }
    FetchedPage page;
    if (!FetchPage(job.strIPSource, plat::DeadlineIn(job.nDeadlineMs), page, job.family)) {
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
            // A page the source sent as an error is not the page the format was written for.
            if (page.status >= 400) {
                LogMessage(kNotOnErrorPage);
            } else {
                LogMessage(kNotFound, job.strFmt, kNotFoundEnd);
            }
            return Failed(QueryReason::NotFound, job.strFmt);
        case Extraction::TooLong:
            LogMessage(kTooLong, job.strFmt, kTooLongMid, kMaxAddress, kTooLongEnd);
            return Failed(QueryReason::TooLong, job.strFmt);
    }
    if (job.family == plat::Family::kIPv6) {
        Trim(result.address);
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
