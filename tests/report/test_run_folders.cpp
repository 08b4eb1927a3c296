// ctest-labels: unit
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "report/run_folders.h"
#include "support/local_moment.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

// Directory iteration has no defined order, so the names are sorted to make them comparable with a
// fixed list.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The first folder of a second has no suffix and the next ones count from 2. Each call must create
// its folder on disk, because the following call for the same moment has to find the name taken.
TEST(RunFolders, NamesAreTheLocalTimeWithASuffixForTheSameSecond) {
    testing::TemporaryDirectory directory;
    std::string parent = (directory.path() / "a/runs").string();  // made when missing
    std::time_t moment = testing::local_moment(2025, 3, 7, 9, 5, 42);

    EXPECT_EQ(create_run_folder(parent, moment), parent + "/2025-03-07_09-05-42");
    EXPECT_EQ(create_run_folder(parent, moment), parent + "/2025-03-07_09-05-42_2");
    EXPECT_EQ(create_run_folder(parent, moment), parent + "/2025-03-07_09-05-42_3");
    // Another second starts again without a suffix. The single-digit second 7 must be padded to
    // 07, which keeps names sortable by time.
    EXPECT_EQ(create_run_folder(parent, testing::local_moment(2025, 12, 31, 23, 0, 7)), parent + "/2025-12-31_23-00-07");
    EXPECT_EQ(entries(parent), (std::vector<std::string>{"2025-03-07_09-05-42", "2025-03-07_09-05-42_2",
                                                         "2025-03-07_09-05-42_3", "2025-12-31_23-00-07"}));
}

TEST(RunFolders, OnlyNamesThisFeatureMakesCount) {
    struct Case {
        const char* name;
        bool counts;
    };
    // A suffix is an underscore followed by a number without a leading zero, and its length is
    // bounded: the eleven-digit one is refused. The date and time part must match digit for digit,
    // with nothing before it.
    const Case cases[] = {
        {"2025-03-07_09-05-42", true},    {"2025-03-07_09-05-42_2", true},  {"2025-03-07_09-05-42_10", true},
        {"2025-03-07_09-05-4", false},    {"2025-03-07 09-05-42", false},   {"2025-03-07_09:05:42", false},
        {"2025-03-07_09-05-42_", false},  {"2025-03-07_09-05-42_0", false}, {"2025-03-07_09-05-42-2", false},
        {"2025-03-07_09-05-42_x", false}, {"x2025-03-07_09-05-42", false},  {"runs", false},
        {"2025-03-07_09-05-42_12345678901", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_run_folder_name(c.name), c.counts) << c.name;
}

// Each test starts with four finished run folders, three entries that pruning must leave alone,
// and the folder of the current run. Tests prune through left_after and compare the result with
// with_others.
class OldRunFolders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kRunFolders) testing::write_file(parent_ / name / kReportPageName, "page");
        // Not made by this feature, or not a finished folder of it: never touched.
        testing::write_file(parent_ / "2020-01-01_00-00-00/notes.txt", "no report page");
        // This entry has a valid run folder name but is a plain file, so the name alone must not
        // be enough to remove it.
        testing::write_file(parent_ / "2020-01-01_00-00-01", "a file");
        // Here it is the other way round: the folder holds a report page, but its name is not that
        // of a run folder.
        testing::write_file(parent_ / "mine/report.html", "someone else's");
        fs::create_directories(parent_ / current_);
    }

    std::vector<std::string> left_after(long long keep) {
        remove_old_run_folders(parent_.string(), keep, (parent_ / current_).string());
        return entries(parent_);
    }

    // Listed from oldest to newest. Plain string order would put the suffix _10 before _2, so
    // pruning has to compare suffixes as numbers.
    static constexpr const char* kRunFolders[] = {"2024-05-01_10-00-00", "2024-05-01_10-00-00_2",
                                                  "2024-05-01_10-00-00_10", "2024-06-01_08-00-00"};
    // This must stay declared before parent_, whose initializer uses its path; members are
    // initialized in order of declaration.
    testing::TemporaryDirectory directory_;
    fs::path parent_ = directory_.path() / "runs";
    // The folder of the run that prunes: its page is not written yet, and it is never removed.
    std::string current_ = "2024-06-01_09-00-00";
    std::vector<std::string> others_{"2020-01-01_00-00-00", "2020-01-01_00-00-01", "mine"};

    // Takes the earlier run folders expected to survive, adds those that stay in any case, and
    // sorts the list as entries does.
    std::vector<std::string> with_others(std::vector<std::string> names) {
        names.insert(names.end(), others_.begin(), others_.end());
        names.push_back(current_);
        std::sort(names.begin(), names.end());
        return names;
    }
};

// With a keep of 3 the current run takes one place, leaving two for the newest earlier folders.
// The second call prunes what the first left, so one more folder goes.
TEST_F(OldRunFolders, TheNewestKeepStayCountingTheCurrentRun) {
    // "_10" is newer than "_2" within the same second.
    EXPECT_EQ(left_after(3), with_others({"2024-05-01_10-00-00_10", "2024-06-01_08-00-00"}));
    EXPECT_EQ(left_after(2), with_others({"2024-06-01_08-00-00"}));
}

TEST_F(OldRunFolders, AKeepOfOneLeavesOnlyTheCurrentRun) { EXPECT_EQ(left_after(1), with_others({})); }

// The entries are compared after the exception, which shows that the value is checked before
// anything is deleted.
TEST_F(OldRunFolders, AKeepBelowOneIsRefusedAndRemovesNothing) {
    std::vector<std::string> all(std::begin(kRunFolders), std::end(kRunFolders));
    for (long long keep : {0LL, -5LL}) {
        EXPECT_THROW(left_after(keep), std::invalid_argument) << keep;
        EXPECT_EQ(entries(parent_), with_others(all)) << keep;
    }
}

TEST_F(OldRunFolders, NothingGoesWhileThereAreFewerThanKeep) {
    std::vector<std::string> all(std::begin(kRunFolders), std::end(kRunFolders));
    // Five is the exact limit, four earlier folders plus the current one, so an off-by-one error
    // would remove the oldest here.
    EXPECT_EQ(left_after(5), with_others(all));
    EXPECT_EQ(left_after(20), with_others(all));
}

}  // namespace
}  // namespace tenvik
