/* The mail library's C interface: one handle per SMTP session, text as NUL-terminated
   UTF-16, results 1 for success and 0 for failure; SMTP_GetLastError tells why the last call
   failed. No function lets an exception out, even when
   memory runs out. */
#ifndef SMTP_H
#define SMTP_H

#if defined(_WIN32)
#include <wchar.h>
typedef wchar_t SMTP_CHAR;
#if defined(SMTP_BUILD)
#define SMTP_API __declspec(dllexport)
#else
#define SMTP_API __declspec(dllimport)
#endif
#else
#if !defined(__cplusplus)
#include <uchar.h>
#endif
typedef char16_t SMTP_CHAR;
#define SMTP_API __attribute__((visibility("default")))
#endif

/* A session; made by SMTP_Create, owned by the caller until SMTP_Destroy. */
typedef void* SMTP_HANDLE;

#ifdef __cplusplus
extern "C" {
#endif

/* A new session (port 25, not connected), or null when it cannot be made. */
SMTP_API SMTP_HANDLE SMTP_Create(void);

/* Connects to server and port (0 keeps the current one) and greets the server with EHLO,
   or with HELO when it refuses EHLO. 1 also when already connected (nothing is sent).

   The server text names the host (a host name or a dotted address) and how the
   connection is protected:
     "HOST"             plain SMTP, nothing encrypted.
     "starttls://HOST"  STARTTLS required: EHLO, STARTTLS, the TLS handshake, EHLO again.
                        A server that does not offer STARTTLS (one that refuses EHLO
                        cannot) fails the connect, so no credential is ever sent in clear.
     "smtps://HOST"     TLS from the first byte, then the greeting and EHLO (HELO for a
                        server that refuses EHLO).
   The scheme's letter case does not matter; the port is always the port argument. The
   server's certificate is always verified against the system's trusted roots (on Linux
   SSL_CERT_FILE and SSL_CERT_DIR apply) and against HOST.

   A session has 60 seconds from the start of SMTP_Connect to the end of its QUIT; a
   server that stops answering fails the step it is in once they have passed. */
SMTP_API int SMTP_Connect(SMTP_HANDLE handle, const SMTP_CHAR* server, int port);

/* Logs in with the user name and password: AUTH LOGIN, or AUTH PLAIN when the server's
   reply to EHLO lists PLAIN but not LOGIN. When that reply lists mechanisms but neither
   of the two, it fails before any credential is sent. A server that lists none (or was
   greeted with HELO) gets AUTH LOGIN; the credentials follow only its go-ahead. A server
   that relays without a login needs no call at all. */
SMTP_API int SMTP_Login(SMTP_HANDLE handle, const SMTP_CHAR* user, const SMTP_CHAR* password);

/* Sends one plain-text mail. recipients holds addresses separated by "," or ";", blanks
   around each one ignored. A sender, recipient or subject holding CR, LF or NUL is
   refused before anything is sent. */
SMTP_API int SMTP_SendTextMail(SMTP_HANDLE handle, const SMTP_CHAR* subject, const SMTP_CHAR* body,
                               const SMTP_CHAR* from, const SMTP_CHAR* recipients);

/* QUIT and close; 1 also when not connected. */
SMTP_API int SMTP_Disconnect(SMTP_HANDLE handle);

/* QUIT if still connected, close, and free the handle. */
SMTP_API int SMTP_Destroy(SMTP_HANDLE handle);

/* Why the last call on the handle failed, as NUL-terminated text in buffer (size is the
   buffer's length in UTF-16 units, the NUL included; a longer reason is cut there):
   the server's reply when it refused a step, why no TLS connection was made, otherwise
   a short English description. It never holds a password. Calls that succeeded, and
   SMTP_Destroy, leave it as it was.
   1, or 0 (buffer untouched) for a null handle, a null buffer or a size below 1. */
SMTP_API int SMTP_GetLastError(SMTP_HANDLE handle, SMTP_CHAR* buffer, int size);

/* Runs the text conversion once; no visible effect. */
SMTP_API void SMTP_Debug(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
/* C++ callers keep UTF-16 text as char16_t; on Windows the interface names the same
   16-bit units wchar_t. */
inline const SMTP_CHAR* SmtpText(const char16_t* text) {
    return reinterpret_cast<const SMTP_CHAR*>(text);
}
#endif

#endif /* SMTP_H */
