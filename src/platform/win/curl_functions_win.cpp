#include "platform/curl_functions.h"

namespace tenvik {

// Linked as usual: the library ships beside the programs.
const CurlFunctions& curl_functions() {
    static const CurlFunctions functions = [] {
        CurlFunctions linked;
#define TENVIK_CURL_LINKED(name) linked.name = &::curl_##name;
        TENVIK_CURL_FUNCTIONS(TENVIK_CURL_LINKED)
#undef TENVIK_CURL_LINKED
        return linked;
    }();
    return functions;
}

}  // namespace tenvik
