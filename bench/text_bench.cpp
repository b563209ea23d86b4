// The work a query does on a page of the largest accepted size once it has arrived:
// decoding the bytes and cutting the address out with the format.
#include <benchmark/benchmark.h>

#include "iplookup/page_text.h"
#include "iplookup/pattern.h"
#include "pages.h"
#include "textcodec/textcodec.h"

namespace {

// True when the decoded page still gives the address.
bool GivesAddress(const std::u16string& text) {
    // last is the index of the address's final character, so a match from 5 to 11 has length 11 -
    // 5 + 1 = 7. The && keeps substr from using the positions when nothing matched.
    int start = 0;
    int last = 0;
    return ExtractByPattern(kFormat, text, &start, &last) &&
           text.substr(static_cast<std::size_t>(start),
                       static_cast<std::size_t>(last - start + 1)) == kAddress;
}

void BM_ExtractByPattern(benchmark::State& state, PageEnd end) {
    const std::u16string page = WidePage(end);
    const bool expected = end == PageEnd::Address;
    // Checked once before timing, so that a changed page or format ends in an error instead of a
    // figure for a different search. Only PageEnd::Address must give the address; the other ends
    // must not.
    if (expected ? !GivesAddress(page) : GivesAddress(page)) {
        state.SkipWithError("the page does not give the expected result");
        return;
    }
    int start = 0;
    int last = 0;
    for (auto _ : state) {
        const bool found = ExtractByPattern(kFormat, page, &start, &last);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(start);
        benchmark::DoNotOptimize(last);
    }
    // One item is one UTF-16 unit: 10 iterations over 1000 units count as 10000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
    state.SetLabel("items: characters");
}
BENCHMARK_CAPTURE(BM_ExtractByPattern, address_near_end, PageEnd::Address)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractByPattern, no_match, PageEnd::NoAddress)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractByPattern, no_match_near_misses, PageEnd::NearMisses)
    ->Unit(benchmark::kMicrosecond);

// The decision of the query: UTF-16 by its mark, well-formed UTF-8 as UTF-8, anything
// else in the ANSI code page.
std::u16string DecodeAsQuery(const std::string& page) {
    return DecodePage(page).text;
}

// page is one of Utf8Page, Utf16Page and AnsiPage.
void BM_DecodePage(benchmark::State& state, std::string (*page)()) {
    const std::string bytes = page();
    if (!GivesAddress(DecodeAsQuery(bytes))) {
        state.SkipWithError("the page does not decode to the expected text");
        return;
    }
    for (auto _ : state) {
        std::u16string text = DecodeAsQuery(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK_CAPTURE(BM_DecodePage, utf8, Utf8Page)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodePage, utf16, Utf16Page)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodePage, ansi, AnsiPage)->Unit(benchmark::kMicrosecond);

// The pieces of the path on their own.
void BM_CheckUtf8(benchmark::State& state) {
    // The same page as in the utf8 case of BM_DecodePage, so the two times can be compared.
    const std::string page = Utf8Page();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckUtf8(page.c_str()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_CheckUtf8)->Unit(benchmark::kMicrosecond);

void BM_Utf8ToWide(benchmark::State& state) {
    const std::string page = Utf8Page();
    for (auto _ : state) {
        std::u16string text = Utf8ToWide(page.c_str());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_Utf8ToWide)->Unit(benchmark::kMicrosecond);

void BM_AnsiToWide(benchmark::State& state) {
    const std::string page = AnsiPage();
    for (auto _ : state) {
        // Only a pointer is passed, so the end is found by the terminating NUL. A NUL inside the
        // page would make the byte rate below count text that was not read.
        std::u16string text = AnsiToWide(page.c_str());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_AnsiToWide)->Unit(benchmark::kMicrosecond);

}  // namespace
