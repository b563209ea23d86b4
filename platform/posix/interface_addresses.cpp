#include "platform/interface_addresses.h"

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "utf8.h"

namespace plat {

namespace {

// The kernel answers at once; a wait this long means it will not.
constexpr int kAnswerWaitSeconds = 2;

struct Netlink {
    int fd = -1;
    ~Netlink() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

bool AskForAddresses(int fd) {
    struct {
        nlmsghdr header;
        ifaddrmsg message;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETADDR;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.ifa_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                    sizeof kernel) == static_cast<ssize_t>(sizeof request);
}

std::u16string AddressText(int family, const std::uint8_t* bytes) {
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(family == 6 ? AF_INET6 : AF_INET, bytes, text, sizeof text) == nullptr) {
        return {};
    }
    return FromUtf8(text);
}

// One address of the dump when it belongs to the interface asked about.
bool ReadAddress(const nlmsghdr* header, unsigned index, InterfaceAddress& address) {
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg))) {
        return false;
    }
    const auto* message = static_cast<const ifaddrmsg*>(NLMSG_DATA(header));
    if (message->ifa_index != index ||
        (message->ifa_family != AF_INET && message->ifa_family != AF_INET6)) {
        return false;
    }
    address.family = message->ifa_family == AF_INET6 ? 6 : 4;
    const std::size_t size = address.family == 6 ? 16 : 4;
    std::uint32_t flags = message->ifa_flags;
    bool found = false;
    address.preferredLifetime = kForever;
    address.validLifetime = kForever;
    int length = static_cast<int>(IFA_PAYLOAD(header));
    for (const rtattr* attribute = IFA_RTA(message); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        const void* data = RTA_DATA(attribute);
        const std::size_t dataSize = RTA_PAYLOAD(attribute);
        switch (attribute->rta_type) {
            case IFA_LOCAL:
            case IFA_ADDRESS:
                // IPv4 names its own address in IFA_LOCAL (IFA_ADDRESS is the peer's on a
                // point-to-point link); IPv6 has IFA_ADDRESS alone.
                if (dataSize == size && (!found || attribute->rta_type == IFA_LOCAL)) {
                    std::memcpy(address.bytes.data(), data, size);
                    found = true;
                }
                break;
            case IFA_FLAGS:
                if (dataSize == sizeof flags) {
                    std::memcpy(&flags, data, sizeof flags);
                }
                break;
            case IFA_CACHEINFO:
                if (dataSize == sizeof(ifa_cacheinfo)) {
                    ifa_cacheinfo info{};
                    std::memcpy(&info, data, sizeof info);
                    address.preferredLifetime = info.ifa_prefered;
                    address.validLifetime = info.ifa_valid;
                }
                break;
            default:
                break;
        }
    }
    address.temporary = (flags & IFA_F_TEMPORARY) != 0;
    address.deprecated = (flags & IFA_F_DEPRECATED) != 0;
    address.tentative = (flags & IFA_F_TENTATIVE) != 0;
    address.duplicate = (flags & IFA_F_DADFAILED) != 0;
    address.text = AddressText(address.family, address.bytes.data());
    return found;
}

// Reads the dump to its end; false when it broke off.
bool ReadDump(int fd, unsigned index, std::vector<InterfaceAddress>& addresses) {
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        const auto size = static_cast<std::size_t>(got);
        for (std::size_t at = 0; at + sizeof(nlmsghdr) <= size;) {
            const auto* header = reinterpret_cast<const nlmsghdr*>(buffer + at);
            if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > size - at) {
                return false;  // a message that does not fit what came
            }
            at += NLMSG_ALIGN(header->nlmsg_len);
            if (header->nlmsg_type == NLMSG_DONE) {
                return true;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                return false;
            }
            InterfaceAddress address;
            if (header->nlmsg_type == RTM_NEWADDR && ReadAddress(header, index, address)) {
                addresses.push_back(std::move(address));
            }
        }
    }
}

}  // namespace

InterfaceRead ReadInterfaceAddresses(const std::u16string& name,
                                     std::vector<InterfaceAddress>& addresses) {
    addresses.clear();
    const std::string utf8 = ToUtf8(name);
    if (utf8.empty() || utf8.size() >= IF_NAMESIZE) {
        return InterfaceRead::NoInterface;
    }
    const unsigned index = ::if_nametoindex(utf8.c_str());
    if (index == 0) {
        return errno == ENODEV || errno == ENXIO ? InterfaceRead::NoInterface
                                                 : InterfaceRead::Failed;
    }
    Netlink netlink;
    netlink.fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (netlink.fd < 0) {
        return InterfaceRead::Failed;
    }
    const timeval wait{kAnswerWaitSeconds, 0};
    ::setsockopt(netlink.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (!AskForAddresses(netlink.fd) || !ReadDump(netlink.fd, index, addresses)) {
        addresses.clear();
        return InterfaceRead::Failed;
    }
    return InterfaceRead::Ok;
}

}  // namespace plat
