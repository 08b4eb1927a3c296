#pragma once

#include <curl/curl.h>

namespace tenvik {

// The libcurl functions the agent calls. Where the system allows, the library
// is opened only when first needed, so that starting a program does not load
// libcurl and the thirty-odd libraries it links in turn.
#define TENVIK_CURL_FUNCTIONS(X)                                                                                  \
    X(global_init) X(easy_init) X(easy_setopt) X(easy_perform) X(easy_getinfo) X(easy_cleanup) X(easy_strerror) \
    X(slist_append) X(slist_free_all) X(url) X(url_set) X(url_get) X(url_cleanup) X(free) X(getdate)            \
    X(multi_init) X(multi_add_handle) X(multi_remove_handle) X(multi_perform) X(multi_poll) X(multi_info_read)   \
    X(multi_cleanup) X(multi_strerror)

struct CurlFunctions {
#define TENVIK_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    TENVIK_CURL_FUNCTIONS(TENVIK_CURL_MEMBER)
#undef TENVIK_CURL_MEMBER
};

// The functions, the library loaded on first use. Throws a std::runtime_error
// naming the library when it cannot be loaded or lacks one of them.
const CurlFunctions& curl_functions();

}  // namespace tenvik
