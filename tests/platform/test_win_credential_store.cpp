// ctest-labels: win32
//
// Windows Credential Manager itself (Wine's, in the test prefix).
#include <windows.h>
#include <wincred.h>

#include <gtest/gtest.h>

#include "platform/credential_store.h"
#include "support/test_keys.h"

namespace tenvik {
namespace {

using testing::kCredentialKey;
using testing::kOtherClientKey;

// What another keyring client writes: the same target, user name and UTF-16LE blob.
void write_as_other_client(const wchar_t* user, const std::wstring& secret) {
    // Zeroed, so the fields not set below, such as the comment and the attributes, stay empty.
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<wchar_t*>(L"tenvik");
    credential.UserName = const_cast<wchar_t*>(user);
    // The size is in bytes and leaves out the terminator: two UTF-16 units give 4.
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size() * sizeof(wchar_t));
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<wchar_t*>(secret.data()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&credential, 0));
}

// Each test starts and ends without the api_key entry, so none sees a secret left by another. The
// removal in SetUp also has to succeed when there is nothing to remove, or the test body does not
// run.
class WindowsCredentialStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(remove_credential("tenvik", "api_key").failed()); }
    void TearDown() override { remove_credential("tenvik", "api_key"); }
};

TEST_F(WindowsCredentialStoreTest, WritesReadsReplacesAndRemovesTheEntry) {
    CredentialOutcome empty = read_credential("tenvik", "api_key");
    // The error is dereferenced only when the assertion fails, which is when there is one. A
    // missing entry counts as success with no secret.
    ASSERT_FALSE(empty.failed()) << *empty.error;
    EXPECT_FALSE(empty.secret.has_value());

    ASSERT_FALSE(write_credential("tenvik", "api_key", "first 密钥 🔑").failed());
    // Compared inside EXPECT_TRUE, so a failure prints the expression and not the stored secret.
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string("first 密钥 🔑"));
    ASSERT_FALSE(write_credential("tenvik", "api_key", kCredentialKey).failed());
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string(kCredentialKey));

    ASSERT_FALSE(remove_credential("tenvik", "api_key").failed());
    EXPECT_FALSE(read_credential("tenvik", "api_key").secret.has_value());
    // Removing what is not there is no failure.
    EXPECT_FALSE(remove_credential("tenvik", "api_key").failed());
}

TEST_F(WindowsCredentialStoreTest, TheEntryHasTheLayoutOtherKeyringClientsUse) {
    ASSERT_FALSE(write_credential("tenvik", "api_key", "密钥").failed());
    PCREDENTIALW credential = nullptr;
    ASSERT_TRUE(CredReadW(L"tenvik", CRED_TYPE_GENERIC, 0, &credential));
    EXPECT_EQ(std::wstring(credential->UserName), L"api_key");
    EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    // UTF-16LE, no terminator: 密 is U+5BC6, 钥 U+94A5.
    std::string blob(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    // Low byte first, so U+5BC6 becomes C6 5B. The explicit length makes the comparison cover the
    // size too: a stored terminator would give 6 bytes and fail.
    EXPECT_EQ(blob, std::string("\xC6\x5B\xA5\x94", 4));
    // CredReadW allocated this block, blob included; the checks above had to come first.
    CredFree(credential);
}

TEST_F(WindowsCredentialStoreTest, FindsAndReplacesWhatAnotherClientStored) {
    // Widens char by char, which gives correct UTF-16 only for an ASCII key.
    std::wstring other(kOtherClientKey, kOtherClientKey + std::char_traits<char>::length(kOtherClientKey));
    write_as_other_client(L"api_key", other);
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string(kOtherClientKey));
    // Has to overwrite the other client's entry, as the read after it must return the new key.
    ASSERT_FALSE(write_credential("tenvik", "api_key", kCredentialKey).failed());
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string(kCredentialKey));
}

// The store holds 2560 bytes of secret (1280 UTF-16 units, an emoji taking
// two); Wine does not enforce it, so the refusal is our own.
TEST_F(WindowsCredentialStoreTest, ASecretBeyondTheStoresLimitIsRefusedBeforeAnythingIsWritten) {
    ASSERT_FALSE(write_credential("tenvik", "api_key", kCredentialKey).failed());
    // 1278 units and 2 for the emoji make exactly 1280. In UTF-8 the same text is 1282 bytes, so a
    // limit counted in bytes or in code points would not match.
    const std::string at_limit = std::string(1278, 'k') + "🔑";
    ASSERT_FALSE(write_credential("tenvik", "api_key", at_limit).failed());
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == at_limit);

    // One more unit makes 1281, the number the message reports.
    CredentialOutcome refused = write_credential("tenvik", "api_key", at_limit + "k");
    ASSERT_TRUE(refused.failed());
    EXPECT_EQ(*refused.error, "密钥过长：Windows凭据管理器最多保存1280个UTF-16字符，此密钥有1281个");
    // The earlier secret must survive the refusal.
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == at_limit) << "the stored entry was touched";
}

// The target name matches and only the user name differs, so the read has to check both. The
// result is the same as for a missing entry: no error and no secret.
TEST_F(WindowsCredentialStoreTest, AnEntryOfAnotherUserIsNotOurs) {
    write_as_other_client(L"somebody", L"not ours");
    CredentialOutcome outcome = read_credential("tenvik", "api_key");
    EXPECT_FALSE(outcome.failed());
    EXPECT_FALSE(outcome.secret.has_value());
}

}  // namespace
}  // namespace tenvik
