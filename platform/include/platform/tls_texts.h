// Why no encrypted connection was made, as one log line: the words both the IP source
// query and the mail library use, so a user reads the same reason from either.
#pragma once

#include "platform/tls.h"

inline constexpr char16_t kTlsHandshake[] = u"TLS握手失败.\r\n";
inline constexpr char16_t kTlsUntrusted[] = u"证书不受信任.\r\n";
inline constexpr char16_t kTlsNameMismatch[] = u"证书与主机名不符.\r\n";
inline constexpr char16_t kTlsUnavailable[] = u"无法加载TLS库.\r\n";

// The line for a failure, its CR LF included.
inline const char16_t* TlsFailureLine(plat::TlsError error) {
    switch (error) {
        case plat::TlsError::kUntrusted:
            return kTlsUntrusted;
        case plat::TlsError::kNameMismatch:
            return kTlsNameMismatch;
        case plat::TlsError::kUnavailable:
            return kTlsUnavailable;
        case plat::TlsError::kNone:
        case plat::TlsError::kHandshake:
            break;
    }
    return kTlsHandshake;
}
