// The HTTP client on a response of the fuzzer's: the head, its status and fields, and the
// body by Content-Length, by chunks or to the close. The bytes arrive in the segments the
// fuzzer cut them into, and the body must come out the same as from one whole segment.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "iplookup/http_client.h"
#include "iplookup/page_fetch.h"
#include "platform/stream.h"
#include "segments.h"

namespace {

// Hands out the segments one receive at a time (a receive never spans two), then reports
// the peer's close.
class SegmentStream : public plat::ByteStream {
  public:
    explicit SegmentStream(const std::vector<std::string>& segments) : segments_(segments) {}

    int send(const char*, int len) override { return len; }
    int receive(char* buffer, int len) override { return Take(buffer, len, true); }
    int peek(char* buffer, int len) override { return Take(buffer, len, false); }

  private:
    int Take(char* buffer, int len, bool consume) {
        while (segment_ < segments_.size() && offset_ == segments_[segment_].size()) {
            ++segment_;
            offset_ = 0;
        }
        if (segment_ == segments_.size() || len <= 0) {
            return 0;
        }
        const std::string& s = segments_[segment_];
        const std::size_t n = std::min(s.size() - offset_, static_cast<std::size_t>(len));
        s.copy(buffer, n, offset_);
        if (consume) {
            offset_ += n;
        }
        return static_cast<int>(n);
    }

    const std::vector<std::string>& segments_;
    std::size_t segment_ = 0;
    std::size_t offset_ = 0;
};

struct Outcome {
    bool head = false;
    int status = -1;
    std::string contentLength;
    int lengthResult = -3;
    BodyResult result = BodyResult::Failed;
    std::string body;
};

Outcome Fetch(const std::vector<std::string>& segments) {
    SegmentStream stream(segments);
    HttpClient client;
    client.attach(stream);
    client.buildRequest("/", "fuzz.example", nullptr);
    Outcome out;
    FUZZ_REQUIRE(client.sendRequest());  // the stream takes every request
    out.head = client.receiveHead();
    if (!out.head) {
        return out;
    }
    out.status = client.statusCode();
    char value[256];
    out.lengthResult = client.headerValue("Content-Length", value);
    if (out.lengthResult >= 0) {
        out.contentLength.assign(value, static_cast<std::size_t>(out.lengthResult));
    }
    out.result = ReceivePageBody(client, out.body);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Segmented input = Segment(data, size);
    const Outcome cut = Fetch(input.segments);
    const Outcome whole = Fetch({input.bytes});
    // However the bytes were cut, the client read the same.
    FUZZ_REQUIRE(cut.head == whole.head);
    FUZZ_REQUIRE(cut.status == whole.status);
    FUZZ_REQUIRE(cut.lengthResult == whole.lengthResult &&
                 cut.contentLength == whole.contentLength);
    FUZZ_REQUIRE(cut.result == whole.result);
    FUZZ_REQUIRE(cut.body == whole.body);
    FUZZ_REQUIRE(cut.body.size() <= static_cast<std::size_t>(kMaxPage));
    return 0;
}
