// ctest-labels: unit
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/file_identity.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

// A whole second apart with a fraction that 100-nanosecond clocks keep too.
const fs::file_time_type kModified =
    fs::file_time_type(std::chrono::seconds(1700000000)) + std::chrono::nanoseconds(123456700);

class FileIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::write_file(path_, "first content");
        fs::last_write_time(path_, kModified);
    }

    FileIdentity identity() const {
        std::optional<FileIdentity> found = file_identity(path_);
        if (!found) ADD_FAILURE() << "no identity for " << path_;
        return found.value_or(FileIdentity{});
    }

    testing::TemporaryDirectory directory_;
    std::string path_ = directory_.file("frame.png");
};

TEST_F(FileIdentityTest, AnUntouchedFileKeepsItsIdentityWithSizeAndNanoseconds) {
    FileIdentity first = identity();
    EXPECT_EQ(first.size, 13u);
    EXPECT_EQ(first.modified_nanoseconds, 123456700);
    EXPECT_EQ(identity(), first);
}

TEST_F(FileIdentityTest, EveryKindOfChangeGivesAnotherIdentity) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        bool same_file;  // the same file number afterwards
    };
    const Case cases[] = {
        {"rewritten in place with another size",
         [](const std::string& path) {
             testing::write_file(path, "second, longer content");
             fs::last_write_time(path, kModified);
         },
         true},
        {"touched a second later",
         [](const std::string& path) { fs::last_write_time(path, kModified + std::chrono::seconds(1)); }, true},
        {"touched a microsecond later",
         [](const std::string& path) { fs::last_write_time(path, kModified + std::chrono::microseconds(1)); }, true},
        {"replaced by another file of the same size and time",
         [this](const std::string& path) {
             std::string other = directory_.file("other.png");
             testing::write_file(other, "other content");
             fs::last_write_time(other, kModified);
             fs::rename(other, path);
         },
         false},
    };
    for (const Case& c : cases) {
        SetUp();
        FileIdentity before = identity();
        c.change(path_);
        FileIdentity after = identity();
        EXPECT_NE(after, before) << c.name;
        EXPECT_EQ(after.file_number == before.file_number, c.same_file) << c.name;
        EXPECT_EQ(after.device, before.device) << c.name;
    }
}

TEST_F(FileIdentityTest, NothingOrAFolderHasNoIdentity) {
    EXPECT_FALSE(file_identity(directory_.file("missing.png")));
    EXPECT_FALSE(file_identity(directory_.path().string()));
    EXPECT_FALSE(file_identity(""));
}

}  // namespace
}  // namespace tenvik
