#include "web/web_server.h"

#include "log/logger.h"
#include "platform/codepage.h"
#include "web/web_texts.h"

namespace web {

namespace {

std::u16string Wide(const std::string& text) {
    return plat::FromCodePage(plat::kCpUtf8, text);
}

}  // namespace

WebServer::~WebServer() {
    Stop();
}

bool WebServer::Start(const WebOptions& options, WebProgram& program, const LogRing& log) {
    Stop();
    SiteConfig config;
    if (!ParseListen(options.listen, config.listen)) {
        LogMessage(kBadListen, Wide(options.listen), kLineEnd);
        return false;
    }
    if (!IsLoopback(config.listen.address) && options.passwordHash.empty()) {
        LogMessage(kNotLoopback, Wide(options.listen), kLineEnd);
        return false;
    }
    config.names = SplitNames(options.names);
    config.passwordHash = options.passwordHash;
    config.tls = !options.certFile.empty() || !options.keyFile.empty();
    site_ = std::make_unique<Site>(config, program, log);

    plat::HttpServerOptions serverOptions;
    serverOptions.address = config.listen.address;
    serverOptions.port = config.listen.port;
    serverOptions.certFile = options.certFile;
    serverOptions.keyFile = options.keyFile;
    std::string reason;
    Site* site = site_.get();
    if (!server_.Start(
            serverOptions,
            [site](const plat::HttpRequest& request) { return site->Handle(request); }, reason)) {
        LogMessage(kCannotListen, Wide(options.listen), u": ", Wide(reason), kLineEnd);
        site_.reset();
        return false;
    }
    std::string host = config.listen.address.find(':') != std::string::npos
                           ? "[" + config.listen.address + "]"
                           : config.listen.address;
    std::string url =
        (config.tls ? "https://" : "http://") + host + ":" + std::to_string(server_.Port()) + "/";
    LogMessage(kStarted, Wide(url), kLineEnd);
    return true;
}

void WebServer::Stop() {
    server_.Stop();
    site_.reset();
}

}  // namespace web
