// ctest-labels: unit
#include <gtest/gtest.h>

#include "platform/os_name.h"
#include "settings/api_key_help.h"

namespace tenvik {
namespace {

// The credential store's own command for the entry the key store reads.
TEST(ApiKeyHelp, NamesTheThreeWaysWithTheCommandOfEachSystem) {
    // The name set in the loop outlives this test's scope, so the real one is kept to be put back
    // at the end.
    const std::string native = os_name();
    struct Case {
        const char* system;
        const char* command;
    };
    const Case cases[] = {
        {"Linux", "secret-tool store --label=tenvik service tenvik username api_key"},
        {"Windows", "cmdkey /generic:tenvik /user:api_key /pass:<你的API密钥>"},
        {"Darwin", "security add-generic-password -s tenvik -a api_key -w <你的API密钥>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        // how_to_provide_api_key() takes no argument; the name set here selects the command, so
        // one machine can check all three systems.
        set_os_name(c.system);
        std::string hint = how_to_provide_api_key();
        // EXPECT rather than ASSERT lets a mismatch continue to the remaining systems and to the
        // restore after the loop.
        EXPECT_NE(hint.find(c.command), std::string::npos) << hint;
        EXPECT_NE(hint.find("控制窗口"), std::string::npos);
        EXPECT_NE(hint.find("api_config.api_key"), std::string::npos);
        EXPECT_EQ(hint.find('\n'), std::string::npos);
    }
    set_os_name(native);
}

}  // namespace
}  // namespace tenvik
