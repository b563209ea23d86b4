#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "platform/http_server.h"

namespace plat {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string Find(const std::vector<std::pair<std::string, std::string>>& list,
                 std::string_view name, bool anyCase) {
    for (const auto& [key, value] : list) {
        if (anyCase ? SameName(key, name) : key == name) {
            return value;
        }
    }
    return {};
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !bytes.empty();
}

// One request on its way in: its head counted, its body gathered up to the limit.
struct Pending {
    HttpRequest request;
    bool tooLarge = false;
};

MHD_Result Collect(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* list = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    list->emplace_back(key != nullptr ? key : "", value != nullptr ? value : "");
    return MHD_YES;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
    return Find(headers, name, true);
}

std::string HttpRequest::Query(std::string_view name) const {
    return Find(query, name, false);
}

struct HttpServer::Impl {
    HttpServerOptions options;
    HttpHandler handler;
    MHD_Daemon* daemon = nullptr;
    std::string cert;
    std::string key;
    std::uint16_t port = 0;

    static MHD_Result Send(MHD_Connection* connection, const HttpResponse& answer) {
        MHD_Response* response = MHD_create_response_from_buffer(
            answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
        if (response == nullptr) {
            return MHD_NO;
        }
        MHD_add_response_header(response, "Content-Type", answer.contentType.c_str());
        for (const auto& [name, value] : answer.headers) {
            MHD_add_response_header(response, name.c_str(), value.c_str());
        }
        MHD_Result result =
            MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
        MHD_destroy_response(response);
        return result;
    }

    static MHD_Result Refuse(MHD_Connection* connection, int status, const char* text) {
        HttpResponse answer;
        answer.status = status;
        answer.contentType = "text/plain; charset=utf-8";
        answer.body = text;
        answer.headers.emplace_back("Connection", "close");
        return Send(connection, answer);
    }

    static std::string ClientAddress(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (info == nullptr || info->client_addr == nullptr) {
            return {};
        }
        char host[NI_MAXHOST] = {};
        socklen_t size =
            info->client_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        if (getnameinfo(info->client_addr, size, host, sizeof host, nullptr, 0, NI_NUMERICHOST) !=
            0) {
            return {};
        }
        std::string text = host;
        // An IPv4 client of an IPv6 listener is the IPv4 address it is.
        if (text.rfind("::ffff:", 0) == 0 && text.find('.') != std::string::npos) {
            text.erase(0, 7);
        }
        return text;
    }

    MHD_Result Access(MHD_Connection* connection, const char* url, const char* method,
                      const char* uploadData, size_t* uploadSize, void** state) {
        auto* pending = static_cast<Pending*>(*state);
        if (pending == nullptr) {
            // The head is in: count its lines before anything else is looked at.
            int count = MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr);
            if (count < 0 || static_cast<unsigned>(count) > options.maxHeaders) {
                return Refuse(connection, 431, "Too many header fields\n");
            }
            const char* length =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
            if (length != nullptr && std::strtoull(length, nullptr, 10) > options.maxBody) {
                return Refuse(connection, 413, "Request too large\n");
            }
            pending = new Pending;
            *state = pending;
            pending->request.method = method != nullptr ? method : "";
            pending->request.path = url != nullptr ? url : "";
            pending->request.tls = !cert.empty();
            pending->request.clientAddress = ClientAddress(connection);
            MHD_get_connection_values(connection, MHD_HEADER_KIND, Collect,
                                      &pending->request.headers);
            MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, Collect,
                                      &pending->request.query);
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            if (pending->request.body.size() + *uploadSize > options.maxBody) {
                pending->tooLarge = true;
            } else {
                pending->request.body.append(uploadData, *uploadSize);
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        if (pending->tooLarge) {
            return Refuse(connection, 413, "Request too large\n");
        }
        return Send(connection, handler(pending->request));
    }

    static MHD_Result AccessThunk(void* cls, MHD_Connection* connection, const char* url,
                                  const char* method, const char*, const char* uploadData,
                                  size_t* uploadSize, void** state) {
        return static_cast<Impl*>(cls)->Access(connection, url, method, uploadData, uploadSize,
                                               state);
    }

    static void Completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
        delete static_cast<Pending*>(*state);
        *state = nullptr;
    }

    // The library's own complaints (a client that went away, a bad TLS hello) are not the
    // program's to report.
    static void Quiet(void*, const char*, va_list) {}
};

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() {
    Stop();
}

bool HttpServer::Start(const HttpServerOptions& options, HttpHandler handler, std::string& reason) {
    Stop();
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->handler = std::move(handler);

    sockaddr_storage address{};
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, options.address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(options.port);
    } else if (inet_pton(AF_INET6, options.address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(options.port);
        flags |= MHD_USE_IPv6;
    } else {
        reason = "not a numeric address";
        return false;
    }
    if (!options.certFile.empty() || !options.keyFile.empty()) {
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
            reason = "this build of the HTTP server has no TLS";
            return false;
        }
        if (!ReadWhole(options.certFile, impl->cert)) {
            reason = "cannot read the certificate " + options.certFile;
            return false;
        }
        if (!ReadWhole(options.keyFile, impl->key)) {
            reason = "cannot read the key " + options.keyFile;
            return false;
        }
        flags |= MHD_USE_TLS;
    }

    std::vector<MHD_OptionItem> items = {
        {MHD_OPTION_SOCK_ADDR, 0, &address},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(options.maxConnections), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(options.maxConnectionsPerClient),
         nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(options.timeoutSeconds), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(options.maxHeadBytes), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Impl::Completed), nullptr},
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&Impl::Quiet), nullptr},
    };
    if (!impl->cert.empty()) {
        items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, impl->cert.data()});
        items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, impl->key.data()});
    }
    items.push_back({MHD_OPTION_END, 0, nullptr});

    impl->daemon = MHD_start_daemon(flags, options.port, nullptr, nullptr, &Impl::AccessThunk,
                                    impl.get(), MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
    if (impl->daemon == nullptr) {
        reason = impl->cert.empty() ? "cannot listen (in use, or not an address of this machine)"
                                    : "cannot listen, or the certificate and key do not fit";
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(impl->daemon, MHD_DAEMON_INFO_BIND_PORT);
    impl->port = info != nullptr ? info->port : options.port;
    impl_ = std::move(impl);
    return true;
}

void HttpServer::Stop() {
    if (impl_ && impl_->daemon != nullptr) {
        MHD_stop_daemon(impl_->daemon);
    }
    impl_.reset();
}

bool HttpServer::IsRunning() const {
    return impl_ != nullptr;
}

std::uint16_t HttpServer::Port() const {
    return impl_ ? impl_->port : 0;
}

}  // namespace plat
