// ctest-labels: unit
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/wall_clock.h"
#include "report/run_report.h"
#include "settings/config.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

// This key is written into the settings so that a test can search the finished page and prove it
// is not there.
const std::string kApiKey = "sk-tenvik-report-test-key";

// What the check for a finished PNG looks at: the signature and the closing chunk.
std::string png_bytes(const std::string& body) {
    // Both lengths are given explicitly because the closing chunk begins with zero bytes; built
    // from the bare literal, the string would end before it. The body is no real image data, it
    // only lets tests tell one picture from another.
    return std::string("\x89PNG\r\n\x1a\n", 8) + body + std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// Each test runs in a temporary working directory with its own config.json and a clock that stands
// still. The fixed moment makes the run folder's name predictable, so folder, page and picture can
// read from a known place.
class RunReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::tm parts{};
        // The tm structure counts years from 1900 and months from zero, so 2 means March.
        parts.tm_year = 2025 - 1900;
        parts.tm_mon = 2;
        parts.tm_mday = 7;
        parts.tm_hour = 9;
        parts.tm_min = 5;
        parts.tm_sec = 42;
        // A negative value lets mktime work out whether daylight saving applies, so the local time
        // stays 09:05:42 in whatever zone the test runs.
        parts.tm_isdst = -1;
        std::time_t moment = std::mktime(&parts);
        set_clock([moment] { return moment; });
        use_report_settings(Json{{"enabled", true}, {"directory", "runs"}, {"keep", 20}});
    }

    // The clock is shared by the whole program. Handing over an empty function drops the fixed
    // moment, which would otherwise carry over into later tests.
    void TearDown() override { set_clock({}); }

    // Writes a whole config file and loads it. The report section is replaced, not merged, so a
    // test can leave out a key and have it really missing. The model name contains angle brackets
    // to check that the header escapes it.
    void use_report_settings(const Json& section) {
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = kApiKey;
        config["api_config"]["model_name"] = "vision<model>";
        config["report_config"] = section;
        testing::write_file(directory_.file("config.json"), config.dump(4));
        // Anything printed while the settings load is caught here, so it does not mix with the
        // output that a test checks.
        testing::CoutCapture quiet;
        reload_config();
    }

    fs::path folder() const { return directory_.path() / "runs/2025-03-07_09-05-42"; }
    std::string page() const { return testing::read_file(folder() / "report.html"); }
    std::string picture(int step) const {
        return testing::read_file(folder() / ("step_" + std::to_string(step) + ".png"));
    }
    // The one line a successful run prints at its end. The path is absolute although the
    // configured directory is relative to the working directory.
    std::string report_line() const { return "运行报告: " + absolute_path((folder() / "report.html").string()); }

    testing::TemporaryDirectory directory_;
    // Declared after directory_, so it is set up once the directory exists and is destroyed before
    // it.
    testing::WorkingDirectory working_directory_{directory_.path()};
    // Each step's capture is written to this same path. A report that only linked to it would show
    // the latest screenshot in every step, so it needs copies.
    std::string screenshot_ = directory_.file("imgs/screen.png");
    // The part ending in screen_label.png is a folder here, and the marked picture lies inside it.
    std::string marked_ = directory_.file("imgs/screen_label.png/screen_label1.png");
};

TEST_F(RunReportTest, ThePageFollowsTheRunStepByStepSoThatAKilledRunLeavesItUpToItsLastStep) {
    testing::CoutCapture output;
    // The constructor already creates the folder and writes a first page without steps, so even a
    // run killed before its first step leaves its task behind.
    RunReport report("当前时间为:2025-03-07 09:05\n用户任务为:打开记事本", 15);
    EXPECT_NE(page().find("用户任务为:打开记事本"), std::string::npos);
    EXPECT_NE(page().find("<h2>运行未结束</h2>"), std::string::npos);
    EXPECT_EQ(count(page(), "<section"), 0u);

    testing::write_file(screenshot_, png_bytes("screenshot 0"));
    report.begin_step(0);
    report.capture_done(true, screenshot_);
    report.reply_received(std::string("{\"action\": \"click\"}"));
    report.reply_decoded(Json{{"action", "click"}});
    report.action_done("已点击 (960.0, 540.0)\n");
    testing::write_file(marked_, png_bytes("marked 1"));
    // The marked copy is complete at this point, so it replaces the plain screenshot as the
    // picture of step 0.
    report.marked_copy_expected(marked_);
    testing::write_file(screenshot_, png_bytes("screenshot 1"));
    // Beginning a step writes out the one before it. Step 1 itself is not on the page yet, hence
    // the single section below.
    report.begin_step(1);

    // Here a killed run leaves a whole page with its first step.
    std::string after_step_0 = page();
    EXPECT_EQ(count(after_step_0, "<section"), 1u);
    EXPECT_NE(after_step_0.find("id=\"step-0\""), std::string::npos);
    EXPECT_NE(after_step_0.find("已点击 (960.0, 540.0)"), std::string::npos);
    EXPECT_NE(after_step_0.find("<h2>运行未结束</h2>"), std::string::npos);
    EXPECT_TRUE(after_step_0.ends_with("</html>\n"));
    EXPECT_EQ(picture(0), png_bytes("marked 1"));
    // Nothing is printed while the run is going; the report line appears only at the end.
    EXPECT_TRUE(output.lines().empty());

    // The file at this path still exists from the write above, but the false flag decides: no
    // step_1.png may be made from it.
    report.capture_done(false, screenshot_);
    // The closing text is handed back unchanged, so a caller can return the result of finish
    // directly.
    EXPECT_EQ(report.finish(RunEndKind::completed, "任务完成"), "任务完成");

    std::string last = page();
    EXPECT_EQ(count(last, "<section"), 2u);
    EXPECT_NE(last.find("截图失败，本步没有图片"), std::string::npos);
    EXPECT_NE(last.find("<footer class=\"end completed\">\n<h2>任务已完成</h2>"), std::string::npos);
    EXPECT_NE(last.find("任务完成"), std::string::npos);
    EXPECT_NE(last.find("vision&lt;model&gt;"), std::string::npos);
    EXPECT_EQ(last.find(kApiKey), std::string::npos);
    EXPECT_FALSE(fs::exists(folder() / "step_1.png"));
    EXPECT_EQ(output.lines(), std::vector<std::string>{report_line()});
}

TEST_F(RunReportTest, TheHeaderNamesTheCoordinateConventionOfTheLatestSettings) {
    struct Case {
        Json setting;  // null: absent
        std::string shown;
    };
    // The first case is the only one matched with its table row start, which pins the label. The
    // last has an unknown type: the header shows the error text in place of a description, and the
    // report is still written.
    const Case cases[] = {
        {nullptr, "<tr><th>坐标约定</th><td class=\"text\">relative：相对坐标，0 到 1000 跨满截图（默认）</td></tr>"},
        {Json{{"type", "relative"}, {"full_scale", 999}}, "relative：相对坐标，0 到 999 跨满截图</td>"},
        {Json{{"type", "image_pixels"}}, "image_pixels：发送给模型的截图的像素坐标</td>"},
        {Json{{"type", "smart_resize_pixels"}, {"max_pixels", 1003520}},
         "smart_resize_pixels：模型缩放网格的像素坐标（factor 28，min_pixels 3136，max_pixels 1003520）</td>"},
        {Json{{"type", "pixels"}}, "设置无效: 配置文件的 api_config.coordinate_convention.type 必须是"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        testing::CoutCapture output;
        // The file is written here directly because the varying part is in api_config. The report
        // section stays at its defaults, which must put the page where page() looks for it.
        Json config = DEFAULT_CONFIG;
        if (!c.setting.is_null()) config["api_config"]["coordinate_convention"] = c.setting;
        testing::write_file(directory_.file("config.json"), config.dump(4));
        reload_config();
        RunReport report("任务", 15);
        EXPECT_NE(page().find(c.shown), std::string::npos) << page();
        report.finish(RunEndKind::completed, "完成");
        // The clock stands still, so with the old folder in place the next case would get a
        // suffixed folder and page() would read the page of the wrong case.
        fs::remove_all(directory_.path() / "runs");
    }
}

TEST_F(RunReportTest, AStepWithoutAMarkedCopyKeepsItsScreenshotAsItWasThen) {
    testing::CoutCapture output;
    RunReport report("任务", 5);
    testing::write_file(screenshot_, png_bytes("screenshot 0"));
    report.begin_step(0);
    report.capture_done(true, screenshot_);
    report.action_done("执行热键操作: ctrl+c\n");
    report.begin_step(1);
    // Overwriting the shared path shows that step 0 already has its own copy by the time step 1
    // begins.
    testing::write_file(screenshot_, png_bytes("screenshot 1"));  // the next capture
    report.capture_done(true, screenshot_);
    report.finish(RunEndKind::completed, "完成");

    EXPECT_EQ(picture(0), png_bytes("screenshot 0"));
    EXPECT_EQ(picture(1), png_bytes("screenshot 1"));
    EXPECT_EQ(count(page(), "发送给模型的截图"), 2u);
}

// The marked copy may be written later than the step it belongs to. The report remembers the
// expected path and looks again at each new step and at the end, until the file is a whole PNG.
TEST_F(RunReportTest, AMarkedCopyWrittenAfterItsStepIsTakenOnceItIsWhole) {
    testing::CoutCapture output;
    RunReport report("任务", 5);
    testing::write_file(screenshot_, png_bytes("screenshot 0"));
    report.begin_step(0);
    report.capture_done(true, screenshot_);
    report.marked_copy_expected(marked_);
    report.begin_step(1);
    // Not there yet: the screenshot stands in.
    EXPECT_EQ(picture(0), png_bytes("screenshot 0"));
    EXPECT_NE(page().find("发送给模型的截图"), std::string::npos);

    // Half written: still not taken.
    testing::write_file(marked_, std::string("\x89PNG\r\n\x1a\n", 8) + "half");
    report.begin_step(2);
    EXPECT_EQ(picture(0), png_bytes("screenshot 0"));

    testing::write_file(marked_, png_bytes("marked 1"));
    // Finishing is the last chance to pick up the marked copy. Both the picture and its caption
    // change, and since steps 1 and 2 have no picture, the old caption must be gone from the page.
    report.finish(RunEndKind::completed, "完成");
    EXPECT_EQ(picture(0), png_bytes("marked 1"));
    EXPECT_NE(page().find("标记了目标的截图"), std::string::npos);
    EXPECT_EQ(page().find("发送给模型的截图"), std::string::npos);
}

TEST_F(RunReportTest, AFailureEndsThePageWithItsText) {
    testing::CoutCapture output;
    RunReport report("任务", 5);
    // The step begins but no capture is reported, so the page says there is no screenshot, not
    // that taking one failed.
    report.begin_step(0);
    report.fail("HTTP 401: <鉴权失败>");

    std::string last = page();
    EXPECT_NE(last.find("<h2>运行失败</h2>"), std::string::npos);
    // The text appears twice because a failure is recorded both in the step that was running and
    // as the end of the run.
    EXPECT_EQ(count(last, "HTTP 401: &lt;鉴权失败&gt;"), 2u);  // in the step and at the end
    EXPECT_NE(last.find("本步没有截图"), std::string::npos);
    EXPECT_EQ(output.lines(), std::vector<std::string>{report_line()});
}

TEST_F(RunReportTest, TurnedOffItWritesAndLogsNothing) {
    // The settings are switched before the report is constructed; the calls below are the same as
    // in a normal run, so callers need no check of their own.
    use_report_settings(Json{{"enabled", false}, {"directory", "runs"}, {"keep", 20}});
    testing::CoutCapture output;
    RunReport report("任务", 5);
    testing::write_file(screenshot_, png_bytes("screenshot 0"));
    report.begin_step(0);
    report.capture_done(true, screenshot_);
    report.finish(RunEndKind::completed, "完成");

    EXPECT_FALSE(fs::exists(directory_.path() / "runs"));
    EXPECT_TRUE(output.lines().empty());
}

TEST_F(RunReportTest, AFailureToWriteIsLoggedOncePerRunAndNeverThrown) {
    struct Case {
        const char* name;
        Json section;
        std::string message_start;
    };
    // A plain file with this name makes it impossible to create the folder blocker/runs beneath
    // it.
    testing::write_file(directory_.path() / "blocker", "a file where a folder should be");
    // For the folder that cannot be made only the start of the message is fixed, since the reason
    // behind it comes from the system. The two settings errors must name the faulty key.
    const Case cases[] = {
        {"folder cannot be made", Json{{"enabled", true}, {"directory", "blocker/runs"}, {"keep", 20}},
         "运行报告写入失败: "},
        {"missing key", Json{{"enabled", true}, {"directory", "runs"}},
         "运行报告写入失败: 配置文件的 report_config 缺少键 keep"},
        {"wrong kind", Json{{"enabled", "yes"}, {"directory", "runs"}, {"keep", 20}},
         "运行报告写入失败: 配置文件的 report_config.enabled 必须是 true 或 false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_report_settings(c.section);
        testing::CoutCapture output;
        RunReport report("任务", 5);
        // Three steps give the report several chances to write again, yet one line is expected in
        // total. The screenshot file does not exist either, and that must not add a message.
        for (int step = 0; step < 3; ++step) {
            report.begin_step(step);
            report.capture_done(true, screenshot_);
        }
        EXPECT_EQ(report.finish(RunEndKind::completed, "完成"), "完成");
        // This has to be a fatal check, because the next line reads the first element.
        ASSERT_EQ(output.lines().size(), 1u);
        EXPECT_TRUE(output.lines()[0].starts_with(c.message_start)) << output.lines()[0];
    }
}

TEST_F(RunReportTest, AFolderThatGoesAwayDuringTheRunIsLoggedOnceAndNotNamed) {
    testing::CoutCapture output;
    RunReport report("任务", 5);
    fs::remove_all(folder());
    // A file now takes the folder's place, so the report cannot simply create the folder again and
    // later writes must fail.
    testing::write_file(folder(), "in the way");
    testing::write_file(screenshot_, png_bytes("screenshot 0"));
    for (int step = 0; step < 3; ++step) {
        report.begin_step(step);
        report.capture_done(true, screenshot_);
    }
    report.finish(RunEndKind::completed, "完成");

    // The single line is the failure. The usual closing line with the path is missing, since it
    // would point to a page that is not there.
    ASSERT_EQ(output.lines().size(), 1u);
    EXPECT_TRUE(output.lines()[0].starts_with("运行报告写入失败: ")) << output.lines()[0];
}

TEST_F(RunReportTest, OldReportFoldersBeyondKeepAreRemovedAtTheStart) {
    // The new run counts towards the 2, so one of the three earlier reports stays, the newest.
    use_report_settings(Json{{"enabled", true}, {"directory", "runs"}, {"keep", 2}});
    for (const char* old : {"2025-03-01_08-00-00", "2025-03-02_08-00-00", "2025-03-03_08-00-00"}) {
        testing::write_file(directory_.path() / "runs" / old / "report.html", "old page");
    }
    testing::CoutCapture output;
    RunReport report("任务", 5);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(directory_.path() / "runs")) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"2025-03-03_08-00-00", "2025-03-07_09-05-42"}));
}

// A keep below 1 would remove every earlier report: the setting is refused by
// name and no folder goes.
TEST_F(RunReportTest, AKeepBelowOneIsRefusedByNameAndNothingIsRemoved) {
    for (int keep : {0, -3}) {
        SCOPED_TRACE(keep);
        use_report_settings(Json{{"enabled", true}, {"directory", "runs"}, {"keep", keep}});
        // An earlier report with a valid folder name and page is the kind that pruning removes, so
        // its survival shows that the refused setting stops the pruning.
        testing::write_file(directory_.path() / "runs/2025-03-01_08-00-00/report.html", "old page");
        testing::CoutCapture output;
        RunReport report("任务", 5);
        report.finish(RunEndKind::completed, "完成");
        // Comparing the whole output shows two things: the message gives the key and the value
        // found, and no report path follows it.
        EXPECT_EQ(output.lines(), std::vector<std::string>{"运行报告写入失败: 配置文件的 report_config.keep "
                                                           "必须是不小于1的整数，当前为 " + std::to_string(keep)});
        EXPECT_EQ(testing::read_file(directory_.path() / "runs/2025-03-01_08-00-00/report.html"), "old page");
    }
}

// The standing clock gives both runs the same moment. The first keeps the plain name that page()
// reads, and the second must not overwrite it.
TEST_F(RunReportTest, ASecondRunInTheSameSecondGetsAFolderOfItsOwn) {
    testing::CoutCapture output;
    RunReport first("第一次", 5);
    first.finish(RunEndKind::completed, "完成");
    RunReport second("第二次", 5);
    second.finish(RunEndKind::completed, "完成");

    EXPECT_NE(page().find("第一次"), std::string::npos);
    std::string second_page = testing::read_file(directory_.path() / "runs/2025-03-07_09-05-42_2/report.html");
    EXPECT_NE(second_page.find("第二次"), std::string::npos);
}

}  // namespace
}  // namespace tenvik
