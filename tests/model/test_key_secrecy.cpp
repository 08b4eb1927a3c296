// ctest-labels: keyring net
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/child_process.h"
#include "support/test_keys.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

// The programs that handle the test keys. Run again here with everything they
// print collected, none of it may contain a key.
const char* kKeyHandlingTests[] = {"tests/platform/platform_test_credential_store",
                                   "tests/settings/settings_test_api_key_store", "tests/model/model_test_chat_client",
                                   "tests/model/model_test_model_query", "tests/model/model_test_model_check"};

TEST(KeySecrecy, NoTestKeyAppearsInWhatTheKeyHandlingTestsPrint) {
    for (const char* relative : kKeyHandlingTests) {
        std::string program = testing::build_tree_file(relative);
        ASSERT_TRUE(std::filesystem::exists(program)) << program;
        // Standard error joins standard output through the shell.
        testing::CommandResult run = testing::run_command({"/bin/sh", "-c", "exec \"$0\" 2>&1", program});
        EXPECT_EQ(run.exit_code, 0) << relative;
        EXPECT_NE(run.output.find("[  PASSED  ]"), std::string::npos) << relative;
        for (const char* key : {testing::kCredentialKey, testing::kFileKey, testing::kOtherClientKey}) {
            EXPECT_EQ(run.output.find(key), std::string::npos) << relative << " printed a test key";
        }
    }
}

}  // namespace
}  // namespace tenvik
