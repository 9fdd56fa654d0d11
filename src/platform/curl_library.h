#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QString>

// libcurl, and the OpenSSL calls that check an FTP server's certificate,
// loaded when the first connection is made rather than when the program
// starts: with the twenty-odd libraries they bring, they cost every start
// several megabytes and milliseconds that only a session with a server needs.
struct CurlLibrary {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_timeout) multi_timeout;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;

    decltype(&::CRYPTO_get_ex_new_index) get_ex_new_index;
    decltype(&::SSL_CTX_set_ex_data) ssl_ctx_set_ex_data;
    decltype(&::SSL_CTX_get_ex_data) ssl_ctx_get_ex_data;
    decltype(&::SSL_CTX_set_verify) ssl_ctx_set_verify;
    decltype(&::SSL_get_SSL_CTX) ssl_get_ssl_ctx;
    decltype(&::SSL_get_ex_data_X509_STORE_CTX_idx) ssl_store_ctx_index;
    decltype(&::X509_STORE_CTX_get_ex_data) store_ctx_get_ex_data;
    decltype(&::X509_STORE_CTX_get0_cert) store_ctx_get0_cert;
    decltype(&::X509_STORE_CTX_set_error) store_ctx_set_error;
    decltype(&::X509_digest) x509_digest;
    decltype(&::EVP_sha256) evp_sha256;
    decltype(&::SSL_CTX_get0_param) ssl_ctx_get0_param;
    decltype(&::X509_VERIFY_PARAM_set1_host) verify_param_set1_host;
    decltype(&::X509_VERIFY_PARAM_set1_ip_asc) verify_param_set1_ip_asc;
    decltype(&::X509_STORE_CTX_get_error_depth) store_ctx_get_error_depth;
    decltype(&::X509_get0_notAfter) x509_get0_not_after;
    decltype(&::ASN1_TIME_to_tm) asn1_time_to_tm;
};

// The libraries, loaded and set up by the first call from any thread; null
// when they cannot be, with the reason in `why`.
const CurlLibrary* LoadCurlLibrary(QString* why = nullptr);

// The libraries once LoadCurlLibrary has succeeded.
const CurlLibrary& Curl();
