// The few OpenSSL functions the TLS backend and the login password's hash call, loaded
// from libssl.so.3 and libcrypto.so.3 the first time either is needed, so a program that
// speaks only plain TCP never loads them. The headers give the types; nothing links against
// OpenSSL.
#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace plat::openssl {

// name, library (ssl or crypto)
#define ZEMBRA_OPENSSL_FUNCTIONS(X)          \
    X(TLS_client_method, ssl)                \
    X(SSL_CTX_new, ssl)                      \
    X(SSL_CTX_free, ssl)                     \
    X(SSL_CTX_ctrl, ssl)                     \
    X(SSL_CTX_set_options, ssl)              \
    X(SSL_CTX_set_verify, ssl)               \
    X(SSL_CTX_set_default_verify_paths, ssl) \
    X(SSL_CTX_sess_set_new_cb, ssl)          \
    X(SSL_new, ssl)                          \
    X(SSL_free, ssl)                         \
    X(SSL_ctrl, ssl)                         \
    X(SSL_get0_param, ssl)                   \
    X(SSL_set_bio, ssl)                      \
    X(SSL_connect, ssl)                      \
    X(SSL_read, ssl)                         \
    X(SSL_peek, ssl)                         \
    X(SSL_write, ssl)                        \
    X(SSL_shutdown, ssl)                     \
    X(SSL_get_error, ssl)                    \
    X(SSL_get_verify_result, ssl)            \
    X(SSL_set_session, ssl)                  \
    X(SSL_SESSION_free, ssl)                 \
    X(SSL_set_ex_data, ssl)                  \
    X(SSL_get_ex_data, ssl)                  \
    X(X509_VERIFY_PARAM_set1_host, crypto)   \
    X(X509_VERIFY_PARAM_set1_ip_asc, crypto) \
    X(BIO_get_new_index, crypto)             \
    X(BIO_meth_new, crypto)                  \
    X(BIO_meth_set_write, crypto)            \
    X(BIO_meth_set_read, crypto)             \
    X(BIO_meth_set_ctrl, crypto)             \
    X(BIO_new, crypto)                       \
    X(BIO_set_data, crypto)                  \
    X(BIO_get_data, crypto)                  \
    X(BIO_set_init, crypto)                  \
    X(ERR_clear_error, crypto)               \
    X(PKCS5_PBKDF2_HMAC, crypto)             \
    X(EVP_sha256, crypto)

struct Api {
#define ZEMBRA_OPENSSL_MEMBER(name, lib) decltype(&::name) name = nullptr;
    ZEMBRA_OPENSSL_FUNCTIONS(ZEMBRA_OPENSSL_MEMBER)
#undef ZEMBRA_OPENSSL_MEMBER
};

// The loaded functions, or null when OpenSSL 3 is not there. Loaded once per process
// and kept for its life; safe to call from any thread.
const Api* Load();

}  // namespace plat::openssl
