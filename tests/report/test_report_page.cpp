// ctest-labels: unit
#include <gtest/gtest.h>

#include <string>

#include "common/version.h"
#include "report/report_page.h"

namespace tenvik {
namespace {

// This text goes into the task, the first step's reply and the last step's failure, which is why
// the first test expects three escaped copies. Its single quotes must come out escaped too, as
// &#39;.
const std::string kScript = "<script>alert('x')</script>";
// If this text reached the page unescaped it would close the step, the main part and the body
// early. It sits in the model name, one decoded field and the action text, so it also has three
// escaped copies.
const std::string kClose = "</section></main></body>";

// The search resumes one character after each match start, so overlapping matches would count as
// well. The parts searched for here cannot overlap themselves, so the result is the plain number
// of occurrences.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// A run of three steps whose every text from the task and the model is hostile.
RunRecord hostile_run() {
    // The three steps cover different states of a step: one with each part filled in, one answered
    // without a reply text, and one whose capture failed. The end of the run is left unset, so
    // tests that care about the ending set it themselves.
    RunRecord run;
    run.task_text = "当前时间为:2025-03-07 09:05\n用户任务为:" + kScript;
    run.start_time = "2025-03-07 09:05:42";
    run.model_name = "model" + kClose;
    // The ampersand in the query string has to be escaped on the page although the rest of the
    // address is harmless.
    run.base_url = "http://127.0.0.1:8000/api/v3?a=1&b=2";
    run.step_limit = 80;

    StepRecord acted;
    acted.index = 0;
    acted.screenshot_written = true;
    // 0.125 has an exact binary form, so formatting it to two decimals meets a true tie. The page
    // is expected to show 0.12, not 0.13.
    acted.capture_seconds = 0.125;
    acted.model_answered = true;
    acted.reply_text = "```json\n{\"element_info\": \"" + kScript + "\"}\n```";
    acted.query_seconds = 2.5;
    // The decoded values cover the kinds that need their own text: a string, an array mixing an
    // integer with a fraction, and a null under a key that itself contains markup.
    acted.decoded_reply = Json{{"current_status", kClose}, {"coordinates", Json::array({500, 300.5})},
                               {"<b>key</b>", nullptr}};
    acted.action_description = "已发送: " + kClose + "\n";
    acted.action_seconds = 1.0;
    acted.image_file = "step_0.png";
    acted.image_is_marked = true;

    // The model answered, but reply_text is left unset. That differs from an empty reply, which
    // the last test of this group covers with its own wording.
    StepRecord without_reply;
    without_reply.index = 1;
    without_reply.screenshot_written = true;
    without_reply.capture_seconds = 0.1;
    without_reply.model_answered = true;
    without_reply.image_file = "step_1.png";

    StepRecord failed_capture;
    failed_capture.index = 2;
    // An explicit false means the capture was tried and failed. Leaving the member unset means no
    // capture was reported, and the page words the two cases differently.
    failed_capture.screenshot_written = false;
    failed_capture.failure = "失败 " + kScript;

    run.steps = {acted, without_reply, failed_capture};
    return run;
}

// The structure is checked by counting tags: three steps give three opening and three closing
// section tags, and main and body close once. One unescaped copy of kClose would raise the closing
// counts.
TEST(ReportPage, TextsFromTheTaskAndTheModelShowAsText) {
    std::string page = render_report_page(hostile_run());

    EXPECT_EQ(count(page, "<script"), 0u);
    EXPECT_EQ(count(page, "<b>"), 0u);
    EXPECT_EQ(count(page, "<section"), 3u);
    EXPECT_EQ(count(page, "</section>"), 3u);
    EXPECT_EQ(count(page, "</main>"), 1u);
    EXPECT_EQ(count(page, "</body>"), 1u);
    EXPECT_EQ(count(page, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), 3u);  // task, reply, failure
    EXPECT_EQ(count(page, "&lt;/section&gt;&lt;/main&gt;&lt;/body&gt;"), 3u);  // model, field, action
    // Keys of the decoded reply come from the model as well, so they are escaped like the values.
    // A null value is shown as None.
    EXPECT_NE(page.find("<th>&lt;b&gt;key&lt;/b&gt;</th><td class=\"text\">None</td>"), std::string::npos);
    EXPECT_NE(page.find("http://127.0.0.1:8000/api/v3?a=1&amp;b=2"), std::string::npos);
}

TEST(ReportPage, NeedsNothingFromElsewhere) {
    std::string page = render_report_page(hostile_run());
    // The src and href patterns include the start of an absolute address, so the relative links to
    // the step pictures remain allowed while anything loaded from another host fails the test.
    for (const char* outside : {"<link", "@import", "url(", "src=\"http", "href=\"http", "<iframe", "<object"}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    // The character set stands first in the head, before any non-ASCII text, so a browser opening
    // the file from disk decodes the Chinese text correctly.
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">"));
    EXPECT_TRUE(page.ends_with("</html>\n"));
}

TEST(ReportPage, NamesTheProgramVersionAndTheDesktopInItsHeader) {
    RunRecord run = hostile_run();
    run.desktop = "sway（Wayland），后端: wlroots<i>";
    std::string page = render_report_page(run);
    // The second argument of substr is a length, hence the difference of the two positions.
    // Without an opening header tag, find gives npos and substr throws, so a missing header cannot
    // pass unnoticed.
    std::string header = page.substr(page.find("<header>"), page.find("</header>") - page.find("<header>"));
    EXPECT_NE(header.find(std::string("<tr><th>Tenvik 版本</th><td class=\"text\">") + tenvik_version() + "</td></tr>"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("<tr><th>桌面</th><td class=\"text\">sway（Wayland），后端: wlroots&lt;i&gt;</td></tr>"),
              std::string::npos)
        << header;
}

TEST(ReportPage, ShowsEachStepWithItsPictureRepliesActionsAndTimes) {
    std::string page = render_report_page(hostile_run());

    EXPECT_NE(page.find("<section class=\"step\" id=\"step-0\">\n<h2>第 0 次循环</h2>"), std::string::npos);
    // The picture links to its own file by a name relative to the page, so the folder can be moved
    // as a whole.
    EXPECT_NE(page.find("<a href=\"step_0.png\"><img src=\"step_0.png\""), std::string::npos);
    EXPECT_NE(page.find("标记了目标的截图"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>截图</th><td class=\"text\">0.12 秒</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>模型查询</th><td class=\"text\">2.50 秒</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>执行操作</th><td class=\"text\">1.00 秒</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<th>coordinates</th><td class=\"text\">[500, 300.5]</td>"), std::string::npos);

    EXPECT_NE(page.find("<a href=\"step_1.png\"><img src=\"step_1.png\""), std::string::npos);
    EXPECT_NE(page.find("发送给模型的截图"), std::string::npos);
    EXPECT_NE(page.find("（未收到回复文本）"), std::string::npos);

    EXPECT_NE(page.find("截图失败，本步没有图片"), std::string::npos);
    // Three steps but two pictures: the step whose capture failed must not leave a broken image
    // behind.
    EXPECT_EQ(count(page, "<img"), 2u);
    EXPECT_NE(page.find("<tr><th>步数上限</th><td class=\"text\">80</td></tr>"), std::string::npos);
}

// Each way a run can end has its own heading and look; only a completed run is green.
TEST(ReportPage, TellsHowTheRunEnded) {
    struct Case {
        // An empty optional stands for a run that has not ended, which is what a reader sees while
        // it is still going or after it was killed.
        std::optional<RunEnd> end;
        std::vector<std::string> shown;
    };
    // Besides the heading, the label of the closing text changes with the kind: a result for
    // completed and given-up runs, a last state at the step limit, a reason for a failure. The 80
    // in the step-limit heading comes from the step_limit of hostile_run.
    const Case cases[] = {
        {std::nullopt, {"<footer class=\"end running\">", "<h2>运行未结束</h2>"}},
        {RunEnd{RunEndKind::completed, "任务完成 <ok>", 12.345},
         {"<footer class=\"end completed\">", "<h2>任务已完成</h2>",
          "<th>结果</th><td class=\"text\">任务完成 &lt;ok&gt;</td>", "<th>总用时</th><td class=\"text\">12.35 秒</td>"}},
        {RunEnd{RunEndKind::given_up, "找不到按钮", 3},
         {"<footer class=\"end given-up\">", "<h2>模型放弃了任务（回复 difficult）</h2>",
          "<th>结果</th><td class=\"text\">找不到按钮</td>"}},
        {RunEnd{RunEndKind::step_limit, "还差一步", 3},
         {"<footer class=\"end step-limit\">", "<h2>已达到步数上限（80 步），任务未完成</h2>",
          "<th>最后状态</th><td class=\"text\">还差一步</td>"}},
        {RunEnd{RunEndKind::stopped, "程序已被用户中断", 3},
         {"<footer class=\"end stopped\">", "<h2>已被用户停止</h2>"}},
        {RunEnd{RunEndKind::failed, "HTTP 401: 鉴权失败", 0.5},
         {"<footer class=\"end failed\">", "<h2>运行失败</h2>", "<th>原因</th><td class=\"text\">HTTP 401: 鉴权失败</td>",
          "<th>总用时</th><td class=\"text\">0.50 秒</td>"}},
    };
    for (const Case& c : cases) {
        RunRecord run = hostile_run();
        run.end = c.end;
        std::string page = render_report_page(run);
        for (const std::string& shown : c.shown) EXPECT_NE(page.find(shown), std::string::npos) << shown;
        EXPECT_EQ(count(page, "<footer"), 1u);
    }
    // Green belongs to the completed run alone.
    std::string style = render_report_page(RunRecord{});
    std::size_t green_rules = 0;
    for (std::size_t at = style.find("#0e7c3a"); at != std::string::npos; at = style.find("#0e7c3a", at + 1)) {
        // Going back to the previous newline finds the start of the line holding the colour, and
        // the 16 characters compared are the length of footer.completed. This relies on each green
        // style rule standing on one line with its selector first.
        std::size_t rule_start = style.rfind('\n', at) + 1;
        EXPECT_TRUE(style.compare(rule_start, 16, "footer.completed") == 0) << style.substr(rule_start, at - rule_start);
        ++green_rules;
    }
    // Without this check the loop would pass with no match at all, for example after the colour
    // value was changed in the style.
    EXPECT_GT(green_rules, 0u);
}

TEST(ReportPage, AnEmptyReplyTextIsSaidSo) {
    RunRecord run;
    StepRecord step;
    // Only the index, the answer flag and the empty text are set. The page must therefore also
    // cope with a step that has no word about its capture.
    step.index = 4;
    step.model_answered = true;
    step.reply_text = "";
    run.steps = {step};
    std::string page = render_report_page(run);
    EXPECT_NE(page.find("（回复为空文本）"), std::string::npos);
    EXPECT_NE(page.find("本步没有截图"), std::string::npos);
}

}  // namespace
}  // namespace tenvik
