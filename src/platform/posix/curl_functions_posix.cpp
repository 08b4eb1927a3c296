#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "platform/curl_functions.h"

namespace tenvik {

namespace {

#ifdef __APPLE__
constexpr const char* kLibrary = "libcurl.4.dylib";
#else
constexpr const char* kLibrary = "libcurl.so.4";
#endif

std::string loader_error() {
    const char* text = dlerror();
    return text ? text : "未知错误";
}

CurlFunctions load() {
    // Never closed: the process keeps using it until it ends.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error("无法加载 " + std::string(kLibrary) + ": " + loader_error());
    CurlFunctions functions;
#define TENVIK_CURL_SYMBOL(name)                                                                                  \
    functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, "curl_" #name));                   \
    if (!functions.name) throw std::runtime_error(std::string(kLibrary) + " 缺少函数 curl_" #name);
    TENVIK_CURL_FUNCTIONS(TENVIK_CURL_SYMBOL)
#undef TENVIK_CURL_SYMBOL
    return functions;
}

}  // namespace

const CurlFunctions& curl_functions() {
    // A failed load throws out of the initialisation, so the next call tries again.
    static const CurlFunctions functions = load();
    return functions;
}

}  // namespace tenvik
