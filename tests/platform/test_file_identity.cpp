// ctest-labels: unit
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/file_identity.h"
#include "support/file_times.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

// With a fraction of a second that 100-nanosecond clocks keep too.
constexpr std::int64_t kModified = 1700000000LL * 1000000000 + 123456700;
constexpr std::int64_t kSecond = 1000000000;

// Gives each test a fresh 13-byte file with a known modification time, so that a test changes one
// property and knows the rest.
class FileIdentityTest : public ::testing::Test {
protected:
    // The time is set after the content, since writing moves the modification time to now. One
    // test also calls this by hand to start over.
    void SetUp() override {
        testing::write_file(path_, "first content");
        testing::set_modification_time(path_, kModified);
    }

    // A missing identity is recorded as a failure and replaced by a default one, because
    // ADD_FAILURE does not leave the function and the empty optional must not be read.
    FileIdentity identity() const {
        std::optional<FileIdentity> found = file_identity(path_);
        if (!found) ADD_FAILURE() << "no identity for " << path_;
        return found.value_or(FileIdentity{});
    }

    // Must stay declared before path_, whose initializer calls it.
    testing::TemporaryDirectory directory_;
    std::string path_ = directory_.file("frame.png");
};

TEST_F(FileIdentityTest, AnUntouchedFileKeepsItsIdentityWithSizeAndNanoseconds) {
    FileIdentity first = identity();
    EXPECT_EQ(first.size, 13u);
    // The whole 1700000000 seconds are not part of this field; what remains of kModified is
    // 123456700.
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
             // 22 bytes instead of 13. The time is put back afterwards, so the size alone has to
             // tell the two apart.
             testing::write_file(path, "second, longer content");
             testing::set_modification_time(path, kModified);
         },
         true},
        {"touched a second later",
         [](const std::string& path) { testing::set_modification_time(path, kModified + kSecond); }, true},
        {"touched a microsecond later",
         [](const std::string& path) { testing::set_modification_time(path, kModified + 1000); }, true},
        {"replaced by another file of the same size and time",
         [this](const std::string& path) {
             // "other content" also has 13 bytes and gets the same time, which leaves the file
             // number as the one difference. Both files exist side by side before the rename, so
             // they cannot share a number, as a file deleted and written anew might.
             std::string other = directory_.file("other.png");
             testing::write_file(other, "other content");
             testing::set_modification_time(other, kModified);
             fs::rename(other, path);
         },
         false},
    };
    for (const Case& c : cases) {
        // GoogleTest runs this once per test, not per row. Calling it again restores content and
        // time, and before is read afresh because the file number may have changed in an earlier
        // row.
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
    // A missing file, a folder and an empty path all give an empty optional instead of an
    // exception.
    EXPECT_FALSE(file_identity(directory_.file("missing.png")));
    EXPECT_FALSE(file_identity(directory_.path().string()));
    EXPECT_FALSE(file_identity(""));
}

}  // namespace
}  // namespace tenvik
