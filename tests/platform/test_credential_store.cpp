// ctest-labels: keyring
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/credential_store.h"
#include "support/child_process.h"
#include "support/keyring_session.h"
#include "support/test_keys.h"

namespace tenvik {
namespace {

using testing::kCredentialKey;
using testing::kOtherClientKey;

const std::vector<std::string> kLookup = {"/usr/bin/secret-tool", "lookup", "service", "tenvik", "username",
                                          "api_key"};

class CredentialStoreTest : public ::testing::Test {
protected:
    testing::KeyringSession keyring;
};

TEST_F(CredentialStoreTest, WritesReadsReplacesAndRemovesTheEntry) {
    CredentialOutcome empty = read_credential("tenvik", "api_key");
    ASSERT_FALSE(empty.failed()) << *empty.error;
    EXPECT_FALSE(empty.secret.has_value());

    ASSERT_FALSE(write_credential("tenvik", "api_key", "first 密钥 ").failed());
    ASSERT_FALSE(write_credential("tenvik", "api_key", kCredentialKey).failed());
    CredentialOutcome stored = read_credential("tenvik", "api_key");
    ASSERT_FALSE(stored.failed());
    EXPECT_TRUE(stored.secret == std::string(kCredentialKey));

    ASSERT_FALSE(remove_credential("tenvik", "api_key").failed());
    EXPECT_FALSE(read_credential("tenvik", "api_key").secret.has_value());
    // Removing what is not there is no failure.
    EXPECT_FALSE(remove_credential("tenvik", "api_key").failed());
}

TEST_F(CredentialStoreTest, SecretToolFindsOurEntry) {
    ASSERT_FALSE(write_credential("tenvik", "api_key", kCredentialKey).failed());
    testing::CommandResult lookup = testing::run_command(kLookup);
    EXPECT_EQ(lookup.exit_code, 0);
    EXPECT_TRUE(lookup.output == kCredentialKey);
}

TEST_F(CredentialStoreTest, WeFindAndReplaceTheEntryThatSecretToolStored) {
    testing::CommandResult store = testing::run_command(
        {"/usr/bin/secret-tool", "store", "--label=other client", "service", "tenvik", "username", "api_key"},
        kOtherClientKey);
    ASSERT_EQ(store.exit_code, 0);
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string(kOtherClientKey));

    // Replaced in place: secret-tool then sees only our secret.
    ASSERT_FALSE(write_credential("tenvik", "api_key", kCredentialKey).failed());
    EXPECT_TRUE(testing::run_command(kLookup).output == kCredentialKey);
    ASSERT_FALSE(remove_credential("tenvik", "api_key").failed());
    EXPECT_NE(testing::run_command(kLookup).exit_code, 0);
}

// A keyring that never answers (an unlock prompt nobody sees) costs the wait
// limit and a little grace, never a hang; afterwards the store works again.
TEST_F(CredentialStoreTest, AKeyringThatDoesNotAnswerEndsEachCallAfterTheWaitLimit) {
    ASSERT_FALSE(write_credential("tenvik", "api_key", kCredentialKey).failed());
    set_credential_wait_limit_seconds(0.3);
    keyring.pause_keyring();
    auto started = std::chrono::steady_clock::now();
    CredentialOutcome outcomes[] = {read_credential("tenvik", "api_key"),
                                    write_credential("tenvik", "api_key", kOtherClientKey),
                                    remove_credential("tenvik", "api_key")};
    auto elapsed = std::chrono::steady_clock::now() - started;
    keyring.resume_keyring();
    set_credential_wait_limit_seconds(0);
    for (const CredentialOutcome& outcome : outcomes) {
        ASSERT_TRUE(outcome.failed());
        EXPECT_EQ(*outcome.error, "系统钥匙环在0.3秒内没有响应（解锁提示无人应答？）");
        EXPECT_FALSE(outcome.secret.has_value());
    }
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    // Generous: three waits of 0.3 s plus their grace, far below the default limit of a minute.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    EXPECT_DOUBLE_EQ(credential_wait_limit_seconds(), 60.0);

    // The resumed daemon may still carry out the abandoned write and removal,
    // so only the call's success is certain.
    CredentialOutcome after = read_credential("tenvik", "api_key");
    EXPECT_FALSE(after.failed()) << *after.error;
}

TEST(CredentialStoreWithoutKeyring, EveryCallFailsFastWithADescription) {
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string saved = previous ? previous : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    auto started = std::chrono::steady_clock::now();
    CredentialOutcome outcomes[] = {read_credential("tenvik", "api_key"),
                                    write_credential("tenvik", "api_key", kCredentialKey),
                                    remove_credential("tenvik", "api_key")};
    auto elapsed = std::chrono::steady_clock::now() - started;
    for (const CredentialOutcome& outcome : outcomes) {
        ASSERT_TRUE(outcome.failed());
        EXPECT_FALSE(outcome.error->empty());
        EXPECT_EQ(outcome.error->find(kCredentialKey), std::string::npos);
    }
    // Generous: a hang would take the whole wait limit.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    if (previous) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

}  // namespace
}  // namespace tenvik
