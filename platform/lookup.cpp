// Name lookups within a deadline. The system's lookup cannot be bounded, so it runs on a
// helper thread of its own, which the caller stops waiting for at the deadline; the thread
// ends when the resolver answers or gives up. Only a few such threads run at once, so a
// resolver that never answers cannot pile them up.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/address.h"
#include "platform/thread.h"

namespace plat {

namespace {

constexpr int kMaxLookupThreads = 4;

struct Slots {
    std::mutex lock;
    std::condition_variable free;
    int running = 0;
};

// Never destroyed: a helper given up may give its slot back while the process ends.
Slots& TheSlots() {
    static Slots* const slots = new Slots;
    return *slots;
}

bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Deadline deadline,
               const auto& ready) {
    if (deadline == Deadline::max()) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_until(lock, deadline, ready);
}

bool TakeSlot(Deadline deadline) {
    Slots& slots = TheSlots();
    std::unique_lock<std::mutex> lock(slots.lock);
    if (!WaitUntil(slots.free, lock, deadline, [&] { return slots.running < kMaxLookupThreads; })) {
        return false;
    }
    ++slots.running;
    return true;
}

void GiveSlotBack() {
    Slots& slots = TheSlots();
    {
        std::lock_guard<std::mutex> lock(slots.lock);
        --slots.running;
    }
    slots.free.notify_one();
}

// Shared by the caller and the helper thread; the last of the two frees it.
struct PendingLookup {
    std::string host;
    std::uint16_t port = 0;
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    NetError result = NetError::kNameNotFound;
    std::vector<SocketAddress> addresses;
};

void LookupThread(void* param) {
    std::unique_ptr<std::shared_ptr<PendingLookup>> owner(
        static_cast<std::shared_ptr<PendingLookup>*>(param));
    PendingLookup& job = **owner;
    std::vector<SocketAddress> found;
    NetError result = NetError::kNameNotFound;
    try {
        result = sys::LookupNow(job.host.c_str(), job.port, found);
    } catch (const std::bad_alloc&) {
        found.clear();  // out of memory, the lookup found nothing
    }
    {
        std::lock_guard<std::mutex> lock(job.lock);
        job.result = result;
        job.addresses = std::move(found);
        job.done = true;
    }
    job.answered.notify_one();
    owner.reset();
    GiveSlotBack();
}

NetError LookupWithin(const std::string& host, std::uint16_t port, Deadline deadline,
                      std::vector<SocketAddress>& addresses) {
    if (sys::IsAddressLiteral(host.c_str())) {
        return sys::LookupNow(host.c_str(), port, addresses);
    }
    // Everything the helper needs is made before a slot is taken, so a failed allocation
    // leaves none taken.
    auto job = std::make_shared<PendingLookup>();
    job->host = host;
    job->port = port;
    auto handed = std::make_unique<std::shared_ptr<PendingLookup>>(job);
    if (!TakeSlot(deadline)) {
        return NetError::kTimedOut;
    }
    bool started = false;
    try {
        started = BeginThread(LookupThread, handed.get());
    } catch (...) {
        GiveSlotBack();
        throw;
    }
    if (!started) {
        GiveSlotBack();
        return NetError::kTimedOut;
    }
    handed.release();  // the helper frees it
    std::unique_lock<std::mutex> lock(job->lock);
    if (!WaitUntil(job->answered, lock, deadline, [&] { return job->done; })) {
        return NetError::kTimedOut;
    }
    addresses = std::move(job->addresses);
    return job->result;
}

}  // namespace

std::string_view HostWithoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

NetError Lookup(std::string_view host, std::uint16_t port, Family family, Deadline deadline,
                std::vector<SocketAddress>& addresses) {
    addresses.clear();
    const std::string name(HostWithoutBrackets(host));
    if (name.empty() || name.find('\0') != std::string::npos) {
        return NetError::kNameNotFound;
    }
    std::vector<SocketAddress> all;
    const NetError error = LookupWithin(name, port, deadline, all);
    if (error != NetError::kNone) {
        return error;
    }
    for (const SocketAddress& a : all) {
        if (family == Family::kAny || a.ipv6 == (family == Family::kIPv6)) {
            addresses.push_back(a);
        }
    }
    if (addresses.empty()) {
        return all.empty() ? NetError::kNameNotFound : NetError::kNoAddressInFamily;
    }
    return NetError::kNone;
}

}  // namespace plat
