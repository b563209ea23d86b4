#include "tls_openssl_api.h"

#include <dlfcn.h>

namespace plat::openssl {

namespace {

Api LoadOnce() {
    Api api;
    // libssl pulls in its own libcrypto, so both names find the same library.
    void* ssl = dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL);
    void* crypto = ssl != nullptr ? dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (crypto == nullptr) {
        return Api{};
    }
    bool complete = true;
#define ZEMBRA_OPENSSL_RESOLVE(name, lib)                               \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(lib, #name)); \
    complete = complete && api.name != nullptr;
    ZEMBRA_OPENSSL_FUNCTIONS(ZEMBRA_OPENSSL_RESOLVE)
#undef ZEMBRA_OPENSSL_RESOLVE
    // The libraries stay loaded for the life of the process: sessions may still be
    // closing on worker threads when anyone could think of unloading them.
    return complete ? api : Api{};
}

}  // namespace

const Api* Load() {
    static const Api api = LoadOnce();
    return api.SSL_connect != nullptr ? &api : nullptr;
}

}  // namespace plat::openssl
