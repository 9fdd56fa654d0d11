/*
 * Loads libcurl and libssl at run time with dlopen, resolves every function the program uses from
 * them into one CurlLibrary table, and sets up libcurl once. The work happens on the first call to
 * loaded(), and the result, including the text of the first failure, is kept for the life of the
 * program. LoadCurlLibrary reports that result, and Curl() returns the table without checking it.
 */
#include "platform/curl_library.h"

#include <dlfcn.h>

namespace {

// The table and the reason it is unusable; an empty failure means every symbol resolved and
// curl_global_init succeeded.
struct Loaded {
    CurlLibrary library{};
    QString failure;
};

// Fills `function` with the symbol `name` of `handle`; false when it is missing.
template <typename Function>
bool resolve(void* handle, const char* name, Function& function, QString& failure) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    // The failure names the missing symbol, for example "curl_multi_poll is missing".
    if (!function) failure = QStringLiteral("%1 is missing").arg(QLatin1String(name));
    return function != nullptr;
}

// The && chain stops at the first missing symbol, so the failure names only that one and the later
// members stay null.
bool resolveAll(void* curl, void* ssl, CurlLibrary& l, QString& failure) {
    return resolve(curl, "curl_easy_init", l.easy_init, failure) &&
           resolve(curl, "curl_easy_cleanup", l.easy_cleanup, failure) &&
           resolve(curl, "curl_easy_reset", l.easy_reset, failure) &&
           resolve(curl, "curl_easy_setopt", l.easy_setopt, failure) &&
           resolve(curl, "curl_easy_getinfo", l.easy_getinfo, failure) &&
           resolve(curl, "curl_easy_strerror", l.easy_strerror, failure) &&
           resolve(curl, "curl_multi_init", l.multi_init, failure) &&
           resolve(curl, "curl_multi_cleanup", l.multi_cleanup, failure) &&
           resolve(curl, "curl_multi_add_handle", l.multi_add_handle, failure) &&
           resolve(curl, "curl_multi_remove_handle", l.multi_remove_handle, failure) &&
           resolve(curl, "curl_multi_perform", l.multi_perform, failure) &&
           resolve(curl, "curl_multi_timeout", l.multi_timeout, failure) &&
           resolve(curl, "curl_multi_poll", l.multi_poll, failure) &&
           resolve(curl, "curl_multi_info_read", l.multi_info_read, failure) &&
           resolve(curl, "curl_slist_append", l.slist_append, failure) &&
           resolve(curl, "curl_slist_free_all", l.slist_free_all, failure) &&
           // Looked up through libssl, which brings the libcrypto it was built with.
           resolve(ssl, "CRYPTO_get_ex_new_index", l.get_ex_new_index, failure) &&
           resolve(ssl, "SSL_CTX_set_ex_data", l.ssl_ctx_set_ex_data, failure) &&
           resolve(ssl, "SSL_CTX_get_ex_data", l.ssl_ctx_get_ex_data, failure) &&
           resolve(ssl, "SSL_CTX_set_verify", l.ssl_ctx_set_verify, failure) &&
           resolve(ssl, "SSL_get_SSL_CTX", l.ssl_get_ssl_ctx, failure) &&
           resolve(ssl, "SSL_get_ex_data_X509_STORE_CTX_idx", l.ssl_store_ctx_index, failure) &&
           resolve(ssl, "X509_STORE_CTX_get_ex_data", l.store_ctx_get_ex_data, failure) &&
           resolve(ssl, "X509_STORE_CTX_get0_cert", l.store_ctx_get0_cert, failure) &&
           resolve(ssl, "X509_STORE_CTX_set_error", l.store_ctx_set_error, failure) &&
           resolve(ssl, "X509_digest", l.x509_digest, failure) &&
           resolve(ssl, "EVP_sha256", l.evp_sha256, failure) &&
           resolve(ssl, "SSL_CTX_get0_param", l.ssl_ctx_get0_param, failure) &&
           resolve(ssl, "X509_VERIFY_PARAM_set1_host", l.verify_param_set1_host, failure) &&
           resolve(ssl, "X509_VERIFY_PARAM_set1_ip_asc", l.verify_param_set1_ip_asc, failure) &&
           resolve(ssl, "X509_STORE_CTX_get_error_depth", l.store_ctx_get_error_depth, failure) &&
           resolve(ssl, "X509_get0_notAfter", l.x509_get0_not_after, failure) &&
           resolve(ssl, "ASN1_TIME_to_tm", l.asn1_time_to_tm, failure);
}

void* openLibrary(const char* name, QString& failure) {
    // RTLD_NOW binds all of the library's symbols at open time, so a missing dependency fails here
    // rather than at a later call. RTLD_LOCAL keeps its symbols from resolving references in
    // libraries loaded afterwards.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) failure = QString::fromLocal8Bit(::dlerror());
    return handle;
}

// The libraries stay loaded for the life of the program.
Loaded load() {
    Loaded loaded;
    void* curl = openLibrary("libcurl.so.4", loaded.failure);
    // libssl is tried only when libcurl opened, so a libcurl failure keeps libcurl's dlerror text.
    void* ssl = curl ? openLibrary("libssl.so.3", loaded.failure) : nullptr;
    // Any failure returns before curl_global_init runs.
    if (!ssl || !resolveAll(curl, ssl, loaded.library, loaded.failure)) return loaded;
    // The library's global set-up, once, before any handle exists.
    auto* globalInit =
        reinterpret_cast<decltype(&::curl_global_init)>(::dlsym(curl, "curl_global_init"));
    // A missing curl_global_init and a non-OK result both leave a failure, although the table is
    // already filled.
    if (!globalInit || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        loaded.failure = QStringLiteral("libcurl could not be set up");
    return loaded;
}

const Loaded& loaded() {
    // A function-local static is initialised once, and concurrent first callers wait for it. The
    // handles are never closed.
    static const Loaded libraries = load();
    return libraries;
}

}  // namespace

const CurlLibrary* LoadCurlLibrary(QString* why) {
    const Loaded& libraries = loaded();
    if (libraries.failure.isEmpty()) return &libraries.library;
    if (why) *why = libraries.failure;
    return nullptr;
}

// Unchecked: after a failed load, unresolved members are null, so callers need a non-null result
// from LoadCurlLibrary first.
const CurlLibrary& Curl() {
    return loaded().library;
}
