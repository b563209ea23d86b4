/*
 * Maps a TLS error code to a fixed text the caller must not free; a value outside the listed cases
 * gets the general text after the switch.
 */
#include "platform/tls.h"

namespace plat {

const char* TlsErrorText(TlsError error) {
    switch (error) {
        case TlsError::kNone:
            return "no error";
        case TlsError::kUnavailable:
            return "TLS library not available";
        case TlsError::kHandshake:
            return "TLS handshake failed";
        case TlsError::kUntrusted:
            return "certificate not trusted";
        case TlsError::kNameMismatch:
            return "certificate name mismatch";
    }
    return "TLS error";
}

}  // namespace plat
