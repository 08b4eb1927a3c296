// ctest-labels: keyring
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/credential_store.h"
#include "settings/api_key_store.h"
#include "support/keyring_session.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"
#include "support/test_keys.h"

namespace tenvik {
namespace {

using testing::kCredentialKey;
using testing::kFileKey;

// The settings file as a person might have written it, with the key in it.
std::string settings_with_key(const std::string& key) {
    return "{\n  \"api_config\": {\"api_key\": \"" + key +
           "\", \"base_url\": \"https://example.invalid/api/v3\", \"model_name\": \"豆包\"},\n"
           "  \"mouse_config\": {\"move_duration\": 1.0, \"failsafe\": false}, \"备注\": [\"中文 ✅\", 2]\n}\n";
}

class ApiKeyStoreTest : public ::testing::Test {
protected:
    // A successful save also drops a key that an earlier test without a
    // keyring left in this process's memory.
    void SetUp() override { save_api_key(""); }

    testing::KeyringSession keyring;
    testing::TemporaryDirectory directory;
    testing::WorkingDirectory working{directory.path()};
};

TEST_F(ApiKeyStoreTest, TheCredentialEntryWinsOverTheSameKeyInTheFile) {
    testing::write_file("config.json", settings_with_key(kCredentialKey));
    ASSERT_FALSE(write_credential("tenvik", "api_key", kCredentialKey).failed());
    testing::CoutCapture output;
    EXPECT_TRUE(load_api_key() == kCredentialKey);
    EXPECT_EQ(output.text(), "");
}

// A key written into the file by hand after the store got its key is the
// user's latest word: it replaces the stored key, and the key field's save at
// start-up then blanks the file.
TEST_F(ApiKeyStoreTest, ADifferentKeyInTheFileReplacesTheStoredOne) {
    testing::write_file("config.json", settings_with_key(kFileKey));
    ASSERT_FALSE(write_credential("tenvik", "api_key", kCredentialKey).failed());
    testing::CoutCapture output;
    std::string loaded = load_api_key();
    EXPECT_TRUE(loaded == kFileKey);
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string(kFileKey));
    save_api_key(loaded);
    EXPECT_EQ(output.lines(), (std::vector<std::string>{"配置文件中的API密钥与已存储的不同，已用它替换系统凭据存储中的旧密钥",
                                                        "尝试保存配置文件: config.json"}));
    EXPECT_EQ(testing::read_file("config.json").find(kFileKey), std::string::npos);
    EXPECT_TRUE(load_api_key() == kFileKey);
    EXPECT_EQ(output.text().find("sk-tenvik-test"), std::string::npos);
}

TEST_F(ApiKeyStoreTest, FirstStartMovesTheFileKeyIntoTheCredentialStore) {
    testing::write_file("config.json", settings_with_key(kFileKey));
    testing::CoutCapture output;
    std::string loaded = load_api_key();
    EXPECT_TRUE(loaded == kFileKey);
    save_api_key(loaded);
    EXPECT_EQ(output.lines(), (std::vector<std::string>{"尝试加载配置文件: config.json", "尝试保存配置文件: config.json"}));
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string(kFileKey));
    EXPECT_EQ(testing::read_file("config.json"),
              "{\n"
              "    \"api_config\": {\n"
              "        \"api_key\": \"\",\n"
              "        \"base_url\": \"https://example.invalid/api/v3\",\n"
              "        \"model_name\": \"豆包\"\n"
              "    },\n"
              "    \"mouse_config\": {\n"
              "        \"move_duration\": 1.0,\n"
              "        \"failsafe\": false\n"
              "    },\n"
              "    \"备注\": [\n"
              "        \"中文 ✅\",\n"
              "        2\n"
              "    ]\n"
              "}");
    // From now on the key comes from the credential store, and a further save
    // leaves the blanked file alone.
    std::string rewritten = testing::read_file("config.json");
    testing::CoutCapture later;
    EXPECT_TRUE(load_api_key() == kFileKey);
    save_api_key(std::string(kFileKey) + "x");
    EXPECT_EQ(later.text(), "");
    EXPECT_EQ(testing::read_file("config.json"), rewritten);
}

TEST_F(ApiKeyStoreTest, ClearingRemovesTheEntryAndBlanksTheFile) {
    ASSERT_FALSE(write_credential("tenvik", "api_key", kCredentialKey).failed());
    testing::write_file("config.json", settings_with_key(kFileKey));
    save_api_key("");
    EXPECT_FALSE(read_credential("tenvik", "api_key").secret.has_value());
    EXPECT_EQ(load_api_key(), "");
}

TEST_F(ApiKeyStoreTest, WithoutASettingsFileNothingIsCreated) {
    testing::CoutCapture output;
    EXPECT_EQ(load_api_key(), "");
    save_api_key(kCredentialKey);
    EXPECT_FALSE(std::filesystem::exists("config.json"));
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string(kCredentialKey));
    EXPECT_EQ(output.lines(), (std::vector<std::string>{"尝试加载配置文件: config.json",
                                                        "加载API密钥失败: 无法打开文件 config.json: No such file or directory",
                                                        "错误路径: config.json"}));
}

TEST_F(ApiKeyStoreTest, FilesWithoutAKeyToBlankAreNotRewritten) {
    const std::string files[] = {"{\"ai_config\": {}}", "{\"api_config\": {\"api_key\": \"\"}}",
                                 "{\"api_config\": {\"api_key\": 5}}", "{\"api_config\": \"text\"}"};
    for (const std::string& content : files) {
        testing::write_file("config.json", content);
        testing::CoutCapture output;
        save_api_key(kCredentialKey);
        EXPECT_EQ(testing::read_file("config.json"), content);
        EXPECT_EQ(output.text(), "");
    }
}

TEST_F(ApiKeyStoreTest, UnreadableSettingsFilesGiveTheFailureLinesWithoutTheKey) {
    struct Case {
        std::string content;
        std::string failure;
    };
    const Case cases[] = {
        {"{\"api_config\": {\"api_key\": \"" + std::string(kFileKey) + "\" oops}}",
         "加载API密钥失败: 文件不是有效的JSON（第"},
        {"[1]", "加载API密钥失败: 配置文件的顶层不是JSON对象"},
        {"{\"api_config\": [\"" + std::string(kFileKey) + "\"]}", "加载API密钥失败: 配置文件的 api_config 不是JSON对象"},
        {"{\"api_config\": {\"api_key\": 12}}", "加载API密钥失败: 配置文件的 api_config.api_key 不是文本"},
    };
    for (const Case& c : cases) {
        testing::write_file("config.json", c.content);
        testing::CoutCapture output;
        EXPECT_EQ(load_api_key(), "");
        std::vector<std::string> lines = output.lines();
        ASSERT_EQ(lines.size(), 3u) << c.content;
        EXPECT_EQ(lines[0], "尝试加载配置文件: config.json");
        EXPECT_TRUE(lines[1].starts_with(c.failure)) << lines[1];
        EXPECT_EQ(lines[2], "错误路径: config.json");
        EXPECT_EQ(output.text().find(kFileKey), std::string::npos);
    }
}

// A file that cannot be parsed when a key is saved: the key is stored all the
// same, and the line says that the file could not be read and where it breaks,
// not that the key could not be saved. The file is left as it was.
TEST_F(ApiKeyStoreTest, AnUnparsableFileAtASaveIsNamedAsUnreadableWithLineAndColumn) {
    const std::string broken = "{\n  \"api_config\": {\"api_key\": \"" + std::string(kFileKey) + "\",}\n}\n";
    testing::write_file("config.json", broken);
    testing::CoutCapture output;
    save_api_key(kCredentialKey);
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string(kCredentialKey));
    const std::string column = std::to_string(std::string("  \"api_config\": {\"api_key\": \"").size() +
                                               std::string(kFileKey).size() + 3);
    EXPECT_EQ(output.lines(), std::vector<std::string>{"API密钥已保存到系统凭据存储；配置文件无法读取，"
                                                       "未能检查其中是否还有要清空的密钥: 文件不是有效的JSON（第2行第" +
                                                       column + "列附近）: config.json"});
    EXPECT_EQ(testing::read_file("config.json"), broken);
}

// Without a credential store the key typed last is kept in memory for the
// session and used; it is never written to a file, and the warning is said once.
TEST(ApiKeyStoreWithoutKeyring, TheTypedKeyIsKeptInMemoryWithOneWarning) {
    testing::TemporaryDirectory directory;
    testing::WorkingDirectory working(directory.path());
    testing::write_file("config.json", settings_with_key(kFileKey));
    std::string before = testing::read_file("config.json");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    testing::CoutCapture output;
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(load_api_key() == kFileKey);
    const std::string typed = kCredentialKey;
    for (std::size_t length = 1; length <= typed.size(); ++length) save_api_key(typed.substr(0, length));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    std::vector<std::string> lines = output.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].starts_with("加载API密钥失败: 无法访问系统钥匙环: ")) << lines[0];
    EXPECT_EQ(lines[1], "尝试加载配置文件: config.json");
    EXPECT_TRUE(lines[2].starts_with("保存API密钥失败: 无法访问系统钥匙环: ")) << lines[2];
    EXPECT_EQ(lines[3], "警告：系统凭据存储无法保存API密钥，本次运行将使用内存中的密钥，程序退出后不会记住它");

    // The model query's load gets the typed key, without asking the store again.
    EXPECT_TRUE(load_api_key() == typed);
    EXPECT_EQ(output.lines().size(), 4u);
    // A refused credential store leaves the settings file alone, and no file holds the typed key.
    EXPECT_EQ(testing::read_file("config.json"), before);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory.path()))
        EXPECT_EQ(testing::read_file(entry.path()).find(typed), std::string::npos) << entry.path();
    EXPECT_EQ(output.text().find("sk-tenvik-test"), std::string::npos);

    // Clearing the field is remembered the same way.
    save_api_key("");
    EXPECT_EQ(load_api_key(), "");
}

}  // namespace
}  // namespace tenvik
