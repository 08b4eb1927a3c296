#include "agent/run_loop.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <variant>

#include "agent/action_executor.h"
#include "agent/agent_core.h"
#include "agent/desktop_run_guard.h"
#include "agent/hands_off.h"
#include "agent/run_desktop.h"
#include "agent/run_desktop_notice.h"
#include "agent/run_memory.h"
#include "agent/run_safety.h"
#include "agent/stop_key.h"
#include "common/local_time.h"
#include "common/log_print.h"
#include "common/paths.h"
#include "common/text_form.h"
#include "model/model_query.h"
#include "model/reply_parser.h"
#include "model/step_reply.h"
#include "report/run_ending.h"
#include "report/run_report.h"
#include "screen/capture_area.h"
#include "screen/cv_shot_doubao.h"
#include "screen/marked_copy_writer.h"
#include "settings/config.h"
#include "settings/safety_settings.h"

namespace tenvik {

namespace {

// What the previous steps left as the latest reply: nothing yet, no reply
// (None), a reply text that was empty, or a decoded reply.
struct NoReplyYet {};
struct NoReply {};
using LatestReply = std::variant<NoReplyYet, NoReply, std::string, Json>;

// The history entry for the latest reply; nullopt before any step had one.
std::optional<std::string> history_entry(const LatestReply& latest) {
    if (std::holds_alternative<NoReplyYet>(latest)) return std::nullopt;
    if (std::holds_alternative<NoReply>(latest)) return "None";
    if (const auto* text = std::get_if<std::string>(&latest)) return *text;
    return to_text_form(std::get<Json>(latest));
}

// However the run ends, the desktop facility lets go of what it kept open
// for it (GNOME's remote-desktop session and its sharing indicator).
class DesktopHeldForRun {
public:
    DesktopHeldForRun() = default;
    ~DesktopHeldForRun() { run_desktop().end_of_run(); }
    DesktopHeldForRun(const DesktopHeldForRun&) = delete;
    DesktopHeldForRun& operator=(const DesktopHeldForRun&) = delete;
};

// Before any action the history still tells the model plainly that nothing has been done.
const char* const kNoActionYet = "尚未执行任何操作";

std::string screenshot_setting(const char* key) { return setting_text("screenshot_config", key); }

void remove_old_marked_copies() {
    std::string label_dir = screenshot_setting("output_path");
    if (!path_exists(label_dir)) return;
    for (const auto& entry : std::filesystem::directory_iterator(native_path(label_dir))) {
        std::string name = path_text(entry.path().filename());
        if (name.starts_with("screen_label") && name.ends_with(".png")) std::filesystem::remove(entry.path());
    }
    log_print("已清空label文件夹:", label_dir);
}

// max_png, at least 1 and at most what the capture takes.
int longest_edge_setting() {
    return static_cast<int>(std::min<long long>(setting_integer_at_least("screenshot_config", "max_png", 1),
                                                std::numeric_limits<int>::max()));
}

// Screen pixels back to screenshot pixels, truncated.
Json to_screenshot_pixels(const Json& mapped, const ScreenshotGeometry& geometry) {
    if (mapped.size() == 2 && mapped[0].is_array()) {
        return Json::array({to_screenshot_pixels(mapped[0], geometry), to_screenshot_pixels(mapped[1], geometry)});
    }
    auto [x, y] = screen_to_screenshot_pixels(mapped[0].get<double>(), mapped[1].get<double>(), geometry);
    return Json::array({x, y});
}

// How a run that was not stopped and did not fail came to its end.
struct StepsOutcome {
    RunEndKind kind;
    std::string result;
};

std::optional<RunEndKind> ending_said_by(const Json& whether_completed) {
    if (whether_completed == Json("True")) return RunEndKind::completed;
    if (whether_completed == Json("difficult")) return RunEndKind::given_up;
    return std::nullopt;
}

StepsOutcome run_steps(const std::string& user_content, long long max_iterations, RunReport& report) {
    StepHistory before_output;
    std::string before_content;
    std::optional<std::string> action_str;
    LatestReply next_element = NoReplyYet{};
    TargetMemory recent_coordinates;
    Json current_status = "未完成";

    // Why the latest step that got no reply failed; it becomes the run's
    // failure when no step of the run got a reply.
    std::optional<std::string> last_failure;
    bool got_reply = false;
    // Local to the steps: however they end, the marked copy under way is
    // written before the run returns and before its report is finished.
    MarkedCopyWriter marked_copies;
    // The monitor the previous step captured, so that the log names it when it changes.
    std::optional<ScreenRect> captured_monitor;

    for (long long i = 0; i < max_iterations; ++i) {
        throw_if_stop_requested();
        log_print("\n");
        log_print("=================第", i, "次循环===============");
        double start_time = monotonic_seconds();
        log_print("\n");

        if (i == 0) {
            before_output.clear();
            before_content.clear();
        } else {
            if (std::optional<std::string> entry = history_entry(next_element)) before_output.add(*entry);
            before_content = before_output.text(action_str.value_or(kNoActionYet));
        }

        report.begin_step(i);
        std::string capture_failure;
        CaptureSizes sizes;
        auto [success, scale] = capture_screen_and_save(screenshot_setting("input_path"),
                                                        setting_flag("screenshot_config", "optimize_for_speed"),
                                                        longest_edge_setting(), &capture_failure, &sizes,
                                                        monitor_setting());
        note_hands_off_reference();
        report.capture_done(success, screenshot_setting("input_path"));
        if (!success) {
            log_print("屏幕截图保存失败");
            last_failure = "屏幕截图保存失败: " + capture_failure;
            continue;
        }
        log_print("屏幕截图已保存为", path_last_component(screenshot_setting("input_path")));
        set_run_area(sizes.monitor);
        if (sizes.monitor && sizes.monitor != captured_monitor) {
            log_print("本次运行截取并操作的显示器: " + area_text(*sizes.monitor));
        }
        captured_monitor = sizes.monitor;

        std::string no_reply_reason;
        std::optional<std::string> reply =
            get_next_element(before_content + "\n" + user_content, &no_reply_reason,
                             [&report](const std::string& retry_line) { report.query_retried(retry_line); });
        report.reply_received(reply);
        if (!reply || reply->empty()) {
            if (reply) {
                next_element = std::string();
                no_reply_reason = "模型的回复是空文本";
            } else {
                next_element = NoReply{};
            }
            log_print("错误：未收到模型响应");
            last_failure = "未收到模型响应: " + no_reply_reason;
            continue;
        }
        got_reply = true;

        std::optional<Json> decoded = parse_json(*reply);
        MathResponse step = read_step_reply(decoded);
        report.reply_decoded(*decoded);
        LatestReply reply_before = std::move(next_element);
        next_element = *decoded;
        current_status = step.current_status;

        std::string elapsed = format_fixed2(monotonic_seconds() - start_time);
        log_print("AI分析用时: " + elapsed + "秒");
        if (std::optional<RunEndKind> ending = ending_said_by(step.whether_completed)) {
            return {*ending, format_value(current_status)};
        }
        log_print("下一步应该点击的元素:", step.element_info);

        if (pause_if_user_moved_pointer()) {
            // Not acted upon: the history goes on as if the reply had not come.
            next_element = std::move(reply_before);
            report.action_done("用户移动了鼠标，运行暂停，本步的操作未执行");
            continue;
        }

        if (recent_coordinates.note(step.coordinates)) {
            log_print("检测到连续3次相同坐标，清空记忆");
            before_output.clear();
        }

        ActionResult result =
            move_mouse_to_coordinates(step.coordinates, step.action, step.type_information, std::nullopt, scale,
                                      sizes.screen);
        action_str = result.action_str;
        report.action_done(result.action_str);

        if (result.mapped_coordinates.is_array() && !result.mapped_coordinates.empty()) {
            std::string label_file =
                path_join({screenshot_setting("output_path"), "screen_label" + std::to_string(i + 1) + ".png"});
            report.marked_copy_expected(label_file);
            ScreenshotGeometry geometry{scale, sizes.screenshot, sizes.screen};
            marked_copies.start(to_screenshot_pixels(result.mapped_coordinates, geometry),
                                screenshot_setting("input_path"), label_file);
        }
    }
    // A run that never heard from the model did nothing: that is a failure, not a result.
    if (!got_reply && last_failure) {
        throw std::runtime_error("本次运行没有一步得到模型回复，最后一步的原因: " + *last_failure);
    }
    return {RunEndKind::step_limit, format_value(current_status)};
}

// Says how the run ended, last in the log, and closes its report.
RunEnding end_run(std::optional<RunReport>& report, RunEndKind kind, const std::string& text,
                  long long max_iterations) {
    if (report) {
        if (kind == RunEndKind::failed) {
            report->fail(text);
        } else {
            report->finish(kind, text);
        }
    }
    log_print(run_ending_line(kind, text, max_iterations));
    return {kind, text, max_iterations};
}

}  // namespace

RunEnding carry_out_task(const std::string& user_content, std::optional<long long> max_visual_model_iterations) {
    long long max_iterations = max_visual_model_iterations.value_or(startup_values().default_max_iterations);
    // Made once the old marked copies are gone, so that a run which cannot
    // even start leaves no report behind.
    std::optional<RunReport> report;
    try {
        // Before anything is touched: another run on this desktop keeps its marked copies and its pointer.
        std::unique_ptr<DesktopRunLock> desktop_lock = lock_desktop_or_refuse();
        DesktopHeldForRun desktop_held;
        remove_old_marked_copies();
        SafetySettings safety = read_safety_settings();
        RunSafetyScope safety_scope(safety);
        announce_run_desktop(safety);
        StopKeyWatch stop_key(safety.stop_key);
        report.emplace(user_content, max_iterations, safety.dry_run);
        StepsOutcome outcome = run_steps(user_content, max_iterations, *report);
        return end_run(report, outcome.kind, outcome.result, max_iterations);
    } catch (const StopRequested&) {
        // At the top of a step, or inside one: nothing new was begun after the stop.
        log_print("检测到退出标志，停止循环...");
        return end_run(report, RunEndKind::stopped, "程序已被用户中断", max_iterations);
    } catch (const std::exception& e) {
        // Every failure that ends the run is logged here once, also one before the first step.
        log_print("发生错误:", e.what());
        end_run(report, RunEndKind::failed, e.what(), max_iterations);
        throw;
    }
}

std::string auto_control_computer(const std::string& user_content, std::optional<long long> max_visual_model_iterations) {
    return carry_out_task(user_content, max_visual_model_iterations).text;
}

}  // namespace tenvik
