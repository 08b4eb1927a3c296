// ctest-labels: unit
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/file_write.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

// Pins the Chinese reason given for a system error number and the behaviour of a whole-file write:
// the bytes arrive unchanged, or a runtime_error carries the path followed by that same reason.
TEST(FileWrite, ReasonsAreInChinese) {
    struct Case {
        int error_number;
        const char* reason;
    };
    const Case cases[] = {
        {EACCES, "没有写入权限"}, {EPERM, "没有写入权限"},   {ENOSPC, "磁盘空间不足"},
        {ENOENT, "文件夹不存在"}, {EROFS, "文件系统是只读的"}, {EIO, "输入/输出错误（磁盘或设备出错）"},
    };
    for (const Case& c : cases) EXPECT_EQ(system_error_reason(c.error_number), c.reason) << c.error_number;
    // An error number without a wording of its own falls back to the number itself, and only the
    // start is compared because the rest is not fixed here.
    EXPECT_TRUE(system_error_reason(EAGAIN).starts_with("系统错误 " + std::to_string(EAGAIN) + "（"));
}

TEST(FileWrite, WritesTheWholeContentOrNamesTheFileAndTheReason) {
    testing::TemporaryDirectory directory;
    const std::string written = directory.file("a.bin");
    // The explicit length 5 keeps the NUL and the z after it, which a plain literal would lose.
    write_whole_file(written, std::string("x\ny\0z", 5));
    EXPECT_EQ(testing::read_file(written), std::string("x\ny\0z", 5));

    const std::string missing = directory.file("no such folder/a.bin");
    try {
        write_whole_file(missing, "x");
        // Without this, a write that throws nothing would pass, since the catch block would not
        // run.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "无法写入文件 " + missing + ": 文件夹不存在");
    }
}

}  // namespace
}  // namespace tenvik
