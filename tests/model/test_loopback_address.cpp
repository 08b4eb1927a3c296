// ctest-labels: unit
#include <gtest/gtest.h>

#include "model/loopback_address.h"

namespace tenvik {
namespace {

TEST(LoopbackAddress, OnlyThisMachinesOwnAddressesAreLoopback) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8000/v1/chat/completions", true},
        {"http://127.3.4.5/v1", true},
        {"http://localhost:11434/v1", true},
        {"http://LOCALHOST./v1", true},
        {"http://api.localhost/v1", true},
        {"http://[::1]:8080/v1", true},
        {"https://ark.cn-beijing.volces.com/api/v3", false},
        {"http://128.0.0.1/v1", false},
        {"http://127.0.0.1.example.com/v1", false},
        {"http://localhost.example.com/v1", false},
        {"http://10.0.0.2:8000/v1", false},
        {"http://[::2]/v1", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& [url, loopback] : cases) EXPECT_EQ(is_loopback_url(url), loopback) << url;
}

}  // namespace
}  // namespace tenvik
