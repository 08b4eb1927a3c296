// ctest-labels: win32
//
// The key field's saves against the Credential Manager, whose secrets are
// limited in length: a key too long to store leaves nothing cut short behind.
#include <gtest/gtest.h>

#include <string>

#include "platform/credential_store.h"
#include "settings/api_key_store.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

TEST(WindowsApiKeyStore, AKeyTooLongForTheStoreIsKeptForTheSessionAndNothingCutShortIsStored) {
    testing::TemporaryDirectory directory;
    testing::WorkingDirectory working(directory.path());
    // As typed: the store took the key while it was still short enough.
    const std::string long_key = "sk-" + std::string(1300, 'k');
    save_api_key(long_key.substr(0, 1280));
    ASSERT_TRUE(read_credential("tenvik", "api_key").secret == long_key.substr(0, 1280));

    testing::CoutCapture output;
    save_api_key(long_key);
    EXPECT_FALSE(read_credential("tenvik", "api_key").secret.has_value()) << "a key cut short stayed in the store";
    EXPECT_TRUE(load_api_key() == long_key) << "the typed key does not serve the session";
    ASSERT_FALSE(output.lines().empty());
    EXPECT_EQ(output.lines().front(), "保存API密钥失败: 密钥过长：Windows凭据管理器最多保存1280个UTF-16字符，此密钥有1303个");
    EXPECT_EQ(output.text().find(long_key), std::string::npos) << "the key was printed";

    save_api_key("");
    EXPECT_FALSE(read_credential("tenvik", "api_key").secret.has_value());
}

}  // namespace
}  // namespace tenvik
