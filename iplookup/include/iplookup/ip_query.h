// The IP source query: a worker thread that fetches the IP source page, decodes it, cuts
// the address out with the format pattern, logs every stage and hands its result, once,
// to the job's callback.
#pragma once

#include <functional>
#include <string>

#include "platform/address.h"

// The longest a query may take: a server that trickles its bytes, or never answers,
// holds a worker no longer than this.
inline constexpr int kQueryDeadlineMs = 60000;

// Why a query found no address (None: it found one). Each has been logged in its own
// designed text by the time the result is handed over.
enum class QueryReason {
    None,
    NoPage,     // nothing fetched: no connection, a failed exchange, a refused redirect
    EmptyPage,  // a body of no bytes
    EmptyText,  // a body that decodes to no text
    NotFound,   // the format matched nothing
    TooLong,    // what the format cut out is longer than an address can be
};

struct IpQueryResult {
    QueryReason reason = QueryReason::NoPage;
    // What the reason concerns: the format for NotFound and TooLong, else empty.
    std::u16string detail;
    // The address found; empty unless reason is None.
    std::u16string address;
    bool Found() const { return reason == QueryReason::None; }
};

// The request handed to one worker, which owns it from the start and deletes it.
struct IpQueryJob {
    std::u16string strIPSource;
    // As the user typed it: the escapes \r, \t and \n are still two characters each.
    std::u16string strFmt;
    // Called once on the worker thread with the result; it hands the result on to the
    // thread that owns the query (a copy, so nothing of the worker's outlives it).
    std::function<void(IpQueryResult)> onDone;
    // How long the whole query may take, from the connect to the last byte of the page,
    // in milliseconds.
    int nDeadlineMs = kQueryDeadlineMs;
    // The family the source is reached over (redirects included), and for an interface
    // source the family of the address read.
    plat::Family family = plat::Family::kIPv4;
};

// The worker thread function; param is a heap IpQueryJob (new), which it deletes.
void IpQueryThreadProc(void* param);
