#include "report/report_page.h"

#include "common/number_format.h"
#include "common/text_form.h"
#include "common/version.h"
#include "report/html_text.h"

namespace tenvik {

namespace {

const char* const kStyle = R"(
body { margin: 0; padding: 24px; background: #f4f6f8; color: #1f2933;
       font: 14px/1.5 "Noto Sans CJK SC", "WenQuanYi Micro Hei", "Microsoft YaHei", "PingFang SC", sans-serif; }
h1 { margin: 0 0 12px; font-size: 22px; }
h2 { margin: 0 0 12px; font-size: 18px; }
h3 { margin: 12px 0 4px; font-size: 14px; color: #52606d; }
header, section, footer { background: #fff; border: 1px solid #d9e2ec; border-radius: 8px;
                          padding: 16px 20px; margin-bottom: 16px; }
table { border-collapse: collapse; }
th { text-align: left; vertical-align: top; padding: 2px 16px 2px 0; color: #52606d; font-weight: normal;
     white-space: nowrap; }
td { vertical-align: top; padding: 2px 0; }
pre, td.text { margin: 0; white-space: pre-wrap; overflow-wrap: anywhere; font-family: inherit; }
pre { background: #f0f4f8; border-radius: 4px; padding: 8px; }
.step-body { display: flex; flex-wrap: wrap; gap: 20px; align-items: flex-start; }
figure { margin: 0; flex: 0 0 auto; }
figure img { display: block; max-width: 360px; max-height: 240px; border: 1px solid #bcccdc; }
figcaption { font-size: 12px; color: #7b8794; margin-top: 4px; }
.details { flex: 1 1 420px; min-width: 0; }
.no-image { width: 360px; padding: 40px 0; text-align: center; color: #7b8794; background: #f0f4f8; }
.failure { color: #ab091e; }
.retried { color: #8d6708; }
pre.retried { background: #fffbea; }
pre.failure { background: #ffe3e3; }
footer.completed { border-left: 6px solid #0e7c3a; }
footer.completed h2 { color: #0e7c3a; }
footer.given-up { border-left: 6px solid #b25e09; }
footer.given-up h2 { color: #b25e09; }
footer.step-limit { border-left: 6px solid #8d6708; background: #fffbea; }
footer.step-limit h2 { color: #8d6708; }
footer.stopped { border-left: 6px solid #52606d; }
footer.stopped h2 { color: #52606d; }
footer.failed { border-left: 6px solid #ab091e; background: #fff5f5; }
footer.failed h2, footer.running h2 { color: #ab091e; }
)";

std::string seconds_text(double seconds) { return format_fixed2(seconds) + " 秒"; }

void append_row(std::string& out, const std::string& label, const std::string& escaped_value) {
    out += "<tr><th>" + html_escape(label) + "</th><td class=\"text\">" + escaped_value + "</td></tr>\n";
}

void append_block(std::string& out, const std::string& heading, const std::string& text, const char* css_class = "") {
    std::string class_attribute = *css_class ? std::string(" class=\"") + css_class + "\"" : "";
    out += "<h3" + class_attribute + ">" + html_escape(heading) + "</h3>\n<pre" + class_attribute + ">" +
           html_escape(text) + "</pre>\n";
}

void append_picture(std::string& out, const StepRecord& step) {
    if (step.image_file.empty()) {
        const char* why = step.screenshot_written == false ? "截图失败，本步没有图片" : "本步没有截图";
        out += std::string("<div class=\"no-image\">") + why + "</div>\n";
        return;
    }
    std::string file = html_escape(step.image_file);
    const char* what = step.image_is_marked ? "标记了目标的截图" : "发送给模型的截图";
    out += "<figure><a href=\"" + file + "\"><img src=\"" + file + "\" alt=\"第 " + std::to_string(step.index) +
           " 次循环的截图\"></a><figcaption>" + what + "（点击查看原图）</figcaption></figure>\n";
}

void append_durations(std::string& out, const StepRecord& step) {
    if (!step.capture_seconds && !step.query_seconds && !step.action_seconds) return;
    out += "<h3>用时</h3>\n<table class=\"durations\">\n";
    if (step.capture_seconds) append_row(out, "截图", seconds_text(*step.capture_seconds));
    if (step.query_seconds) append_row(out, "模型查询", seconds_text(*step.query_seconds));
    if (step.action_seconds) append_row(out, "执行操作", seconds_text(*step.action_seconds));
    out += "</table>\n";
}

void append_decoded_reply(std::string& out, const Json& decoded) {
    out += "<h3>解析出的字段</h3>\n<table class=\"fields\">\n";
    if (decoded.is_object()) {
        for (const auto& [name, value] : decoded.items()) append_row(out, name, html_escape(format_value(value)));
    } else {
        append_row(out, "值", html_escape(to_text_form(decoded)));
    }
    out += "</table>\n";
}

void append_step(std::string& out, const StepRecord& step) {
    std::string number = std::to_string(step.index);
    out += "<section class=\"step\" id=\"step-" + number + "\">\n<h2>第 " + number + " 次循环</h2>\n";
    out += "<div class=\"step-body\">\n";
    append_picture(out, step);
    out += "<div class=\"details\">\n";
    append_durations(out, step);
    if (!step.query_retries.empty()) {
        std::string attempts;
        for (const std::string& line : step.query_retries) attempts += line + "\n";
        attempts.pop_back();
        append_block(out, "模型请求的重试", attempts, "retried");
    }
    if (step.model_answered) {
        if (!step.reply_text) {
            append_block(out, "模型的原始回复", "（未收到回复文本）", "failure");
        } else if (step.reply_text->empty()) {
            append_block(out, "模型的原始回复", "（回复为空文本）", "failure");
        } else {
            append_block(out, "模型的原始回复", *step.reply_text);
        }
    }
    if (step.decoded_reply) append_decoded_reply(out, *step.decoded_reply);
    if (step.action_description) append_block(out, "执行的操作", *step.action_description);
    if (step.failure) append_block(out, "失败", *step.failure, "failure");
    out += "</div>\n</div>\n</section>\n";
}

void append_end(std::string& out, const std::optional<RunEnd>& end, long long step_limit) {
    if (!end) {
        out += "<footer class=\"end running\">\n<h2>运行未结束</h2>\n"
               "<p>运行仍在进行，或在上面最后一步之后被中止。</p>\n</footer>\n";
        return;
    }
    const char* css_class = "";
    switch (end->kind) {
        case RunEndKind::completed: css_class = "completed"; break;
        case RunEndKind::given_up: css_class = "given-up"; break;
        case RunEndKind::step_limit: css_class = "step-limit"; break;
        case RunEndKind::stopped: css_class = "stopped"; break;
        case RunEndKind::failed: css_class = "failed"; break;
    }
    out += std::string("<footer class=\"end ") + css_class + "\">\n<h2>" +
           html_escape(run_ending_title(end->kind, step_limit)) + "</h2>\n<table>\n";
    append_row(out, run_ending_text_label(end->kind), html_escape(end->text));
    append_row(out, "总用时", seconds_text(end->total_seconds));
    out += "</table>\n</footer>\n";
}

}  // namespace

std::string render_report_page(const RunRecord& run) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<title>Tenvik 运行报告 " + html_escape(run.start_time) + "</title>\n<style>" + kStyle + "</style>\n";
    out += "</head>\n<body>\n<header>\n<h1>Tenvik 运行报告</h1>\n<table class=\"run\">\n";
    append_row(out, "任务", html_escape(run.task_text));
    append_row(out, "开始时间", html_escape(run.start_time));
    append_row(out, "模型", html_escape(run.model_name));
    append_row(out, "接口地址", html_escape(run.base_url));
    append_row(out, "坐标约定", html_escape(run.coordinate_convention));
    append_row(out, "步数上限", std::to_string(run.step_limit));
    append_row(out, "桌面", html_escape(run.desktop));
    append_row(out, "Tenvik 版本", html_escape(tenvik_version()));
    if (run.dry_run) append_row(out, "演练", "是：只截图、询问模型、标记目标，没有移动鼠标、点击、按键或改动剪贴板");
    out += "</table>\n</header>\n<main>\n";
    for (const StepRecord& step : run.steps) append_step(out, step);
    out += "</main>\n";
    append_end(out, run.end, run.step_limit);
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace tenvik
