// ctest-labels: unit posix
//
// Where the portal's restore token is kept, who may read it, and what is
// read back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/portal/restore_token_file.h"
#include "support/scoped_directory.h"
#include "support/scoped_environment.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

class RestoreTokenFile : public ::testing::Test {
protected:
    testing::TemporaryDirectory home_;
    testing::EnvironmentOverride home_variable_{"HOME", home_.file("home")};
    testing::EnvironmentOverride data_variable_{"XDG_DATA_HOME", home_.file("data")};
};

TEST_F(RestoreTokenFile, IsKeptInTheUsersDataFolderForTheUserOnly) {
    EXPECT_EQ(portal::read_restore_token(), std::nullopt);
    portal::keep_restore_token("0d6c0c5e-3a3b-4f07-9c39-2f7a0f1f3b11");
    fs::path file = home_.path() / "data" / "tenvik" / "portal-restore-token";
    EXPECT_EQ(portal::restore_token_path(), file.string());
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(file.parent_path()), 0700u);
    EXPECT_EQ(portal::read_restore_token(), "0d6c0c5e-3a3b-4f07-9c39-2f7a0f1f3b11");

    // A newer token replaces the old one, and no scratch file stays behind.
    portal::keep_restore_token("token-2");
    EXPECT_EQ(portal::read_restore_token(), "token-2");
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// The base directory rules: an unset, empty or relative XDG_DATA_HOME means
// ~/.local/share.
TEST_F(RestoreTokenFile, WithoutAUsableDataHomeItLivesUnderLocalShare) {
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>(""),
                                                    std::optional<std::string>("relative/data")}) {
        testing::EnvironmentOverride data(std::string("XDG_DATA_HOME"), value);
        EXPECT_EQ(portal::restore_token_path(), (home_.path() / "home/.local/share/tenvik/portal-restore-token").string());
    }
}

// What is not one printable line is never sent to the portal, nor written.
TEST_F(RestoreTokenFile, ANonsenseTokenIsNeitherKeptNorRead) {
    for (const char* token : {"", "two\nlines", "with space"}) {
        EXPECT_THROW(portal::keep_restore_token(token), std::runtime_error) << token;
    }
    EXPECT_FALSE(fs::exists(portal::restore_token_path()));
    fs::create_directories(fs::path(portal::restore_token_path()).parent_path());
    std::ofstream(portal::restore_token_path()) << "\x01garbage\n";
    EXPECT_EQ(portal::read_restore_token(), std::nullopt);
}

}  // namespace
}  // namespace tenvik
