/*
 * Reads the test servers' ports, credentials and paths from environment variables and builds page
 * URLs on loopback.
 */
#include "peers.h"

#include <windows.h>

#include <string>

std::u16string Environment(const char16_t* name) {
    wchar_t value[2048];
    DWORD n = ::GetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(name), value, 2048);
    // A value that fits gives its length without the terminator, at most 2047; a larger result is
    // the size needed, not text.
    if (n == 0 || n >= 2048) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(value), n);
}

namespace {

std::uint16_t Port(const char16_t* name) {
    unsigned long port = 0;
    for (char16_t c : Environment(name)) {
        // "8025" grows as 8, 80, 802, 8025; an unset variable leaves 0, which Get takes as absent.
        port = port * 10 + (c - u'0');
    }
    return static_cast<std::uint16_t>(port);
}

}  // namespace

bool Peers::Get(Peers& peers) {
    peers.httpPort = Port(u"ZEMBRA_HTTP_PORT");
    peers.smtpPort = Port(u"ZEMBRA_SMTP_PORT");
    peers.user = Environment(u"ZEMBRA_SMTP_USER");
    peers.password = Environment(u"ZEMBRA_SMTP_PASSWORD");
    peers.mailDir = Environment(u"ZEMBRA_MAIL_DIR");
    peers.scriptedSmtpPort = Port(u"ZEMBRA_SCRIPTED_SMTP_PORT");
    peers.tlsPort = Port(u"ZEMBRA_TLS_PORT");
    peers.tlsCa = Environment(u"ZEMBRA_TLS_CA");
    // The other fields may stay empty or 0, so TlsTest checks tlsPort itself.
    return peers.httpPort != 0 && peers.smtpPort != 0 && !peers.mailDir.empty();
}

std::u16string Peers::PageUrl(const char16_t* page) const {
    std::string port = std::to_string(httpPort);
    return u"http://127.0.0.1:" + std::u16string(port.begin(), port.end()) + u"/" + page;
}
