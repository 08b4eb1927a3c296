// ctest-labels: unit posix
// Failures as a POSIX system reports them: its texts, its devices, its users.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>

#include "settings/settings_writer.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

TEST(SettingsWriter, AFailedWriteLeavesTheOriginalIntact) {
    testing::TemporaryDirectory directory;
    std::string path = directory.file("config.json");
    testing::write_file(path, "{\"old\": true}");
    // A directory where the temporary file would go makes the write fail.
    std::filesystem::create_directory(path + ".tmp");
    EXPECT_THROW(write_settings_file(path, Json::parse(R"({"new": 1})")), std::runtime_error);
    EXPECT_EQ(testing::read_file(path), "{\"old\": true}");
}

TEST(SettingsWriter, FailureTextsNameTheSystemsReason) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> arrange;
        std::string failure;  // after the path's folder
    };
    const Case cases[] = {
        {"temporary name taken by a folder",
         [](const std::string& path) { std::filesystem::create_directory(path + ".tmp"); },
         "无法创建临时文件 {dir}/config.json.tmp: Is a directory"},
        {"disk full", [](const std::string& path) { std::filesystem::create_symlink("/dev/full", path + ".tmp"); },
         "无法写入临时文件 {dir}/config.json.tmp: No space left on device"},
    };
    for (const Case& c : cases) {
        testing::TemporaryDirectory directory;
        std::string path = directory.file("config.json");
        testing::write_file(path, "{\"old\": true}");
        c.arrange(path);
        std::string failure = c.failure;
        failure.replace(failure.find("{dir}"), 5, directory.path().string());
        try {
            write_settings_file(path, Json::parse(R"({"new": 1})"));
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), failure) << c.name;
        }
        EXPECT_EQ(testing::read_file(path), "{\"old\": true}") << c.name;
    }
}

// What a process sees that may write the settings file but not its folder,
// as in a shared install: its log lines, and "failure: " with the text of
// what it threw. It runs as an unprivileged user when the tests run as root,
// for whom every folder is writable.
std::string written_without_folder_access(const std::filesystem::path& folder, const std::string& path) {
    namespace fs = std::filesystem;
    fs::permissions(folder.parent_path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    int output[2];
    if (::pipe(output) != 0) throw std::runtime_error("pipe failed");
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
        try {
            write_settings_file(path, Json::parse(R"({"api_config": {"api_key": ""}})"));
        } catch (const std::exception& e) {
            std::cout << "failure: " << e.what() << "\n";
        }
        std::cout.flush();
        ::_exit(0);
    }
    ::close(output[1]);
    std::string seen;
    char buffer[512];
    for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, count);
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the writing process failed");
    return seen;
}

TEST(SettingsWriter, AFolderThatCannotBeWrittenGetsTheFileRewrittenInPlace) {
    testing::TemporaryDirectory directory;
    std::filesystem::path folder = directory.path() / "install";
    std::string path = (folder / "config.json").string();
    testing::write_file(path, "{\"api_config\": {\"api_key\": \"sk-in-the-clear\"}}");
    std::filesystem::permissions(path, std::filesystem::perms::all & ~std::filesystem::perms::owner_exec &
                                           ~std::filesystem::perms::group_exec & ~std::filesystem::perms::others_exec);

    std::string seen = written_without_folder_access(folder, path);
    EXPECT_EQ(seen, "无法创建临时文件 " + path + ".tmp: Permission denied，改为直接改写 " + path + "\n");
    EXPECT_EQ(testing::read_file(path), "{\n    \"api_config\": {\n        \"api_key\": \"\"\n    }\n}");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // Neither folder nor file writable: the failure names the system's reason.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    seen = written_without_folder_access(folder, path);
    EXPECT_TRUE(seen.ends_with("failure: 无法改写 " + path + ": Permission denied\n")) << seen;
}

}  // namespace
}  // namespace tenvik
