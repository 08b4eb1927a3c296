#include "report/run_report.h"

#include <ctime>
#include <exception>

#include "common/local_time.h"
#include "common/log_print.h"
#include "common/paths.h"
#include "common/text_form.h"
#include "common/wall_clock.h"
#include "platform/desktop_session.h"
#include "report/report_files.h"
#include "report/report_page.h"
#include "report/run_folders.h"
#include "screen/coordinate_convention.h"
#include "settings/config.h"
#include "settings/mac_app_utils.h"

namespace tenvik {

namespace {

// A value of the active model section as the page shows it; "None" when absent.
std::string model_setting_text(const char* key) {
    auto member = API_CONFIG.find(key);
    return member == API_CONFIG.end() ? "None" : format_value(*member);
}

// The convention of the active settings; a setting that names none is shown
// with its failure, which ends the run at its next action.
std::string convention_text() {
    try {
        return describe_convention(active_coordinate_convention());
    } catch (const std::exception& e) {
        return std::string("设置无效: ") + e.what();
    }
}

std::string picture_name(long long step_index) { return "step_" + std::to_string(step_index) + ".png"; }

}  // namespace

RunReport::RunReport(const std::string& task_text, long long step_limit, bool dry_run)
    : run_start_(monotonic_seconds()) {
    long long keep = 0;
    guarded([&] {
        if (!setting_flag("report_config", "enabled")) return;
        std::string directory = setting_text("report_config", "directory");
        // Below 1 would remove every earlier report: refused, and nothing is removed.
        keep = setting_integer_at_least("report_config", "keep", 1);
        // Found like the other data files: inside the bundle of a packaged macOS application.
        parent_directory_ = path_is_absolute(directory) ? directory : get_resource_file_path(directory);
        std::time_t now = current_time();
        folder_ = create_run_folder(parent_directory_, now);
        record_.task_text = task_text;
        record_.start_time = format_local_time("%Y-%m-%d %H:%M:%S", now);
        record_.step_limit = step_limit;
        record_.dry_run = dry_run;
        record_.desktop = desktop_backend_text();
        active_ = true;
    });
    if (!active_) return;
    rewrite_page();
    guarded([&] { remove_old_run_folders(parent_directory_, keep, folder_); });
}

void RunReport::begin_step(long long index) {
    if (!active_) return;
    if (step_open_) {
        close_open_step();
        rewrite_page();
    }
    record_.steps.emplace_back().index = index;
    step_open_ = true;
    open_step_screenshot_.clear();
    open_step_marked_copy_.clear();
    last_stage_ = monotonic_seconds();
}

void RunReport::capture_done(bool screenshot_written, const std::string& screenshot_path) {
    if (StepRecord* step = open_step()) {
        step->screenshot_written = screenshot_written;
        step->capture_seconds = seconds_since_last_stage();
        open_step_screenshot_ = screenshot_path;
    }
}

void RunReport::query_retried(const std::string& retry_line) {
    if (StepRecord* step = open_step()) step->query_retries.push_back(retry_line);
}

void RunReport::reply_received(const std::optional<std::string>& reply_text) {
    if (StepRecord* step = open_step()) {
        step->model_answered = true;
        step->reply_text = reply_text;
        step->query_seconds = seconds_since_last_stage();
    }
}

void RunReport::reply_decoded(const Json& decoded_reply) {
    if (StepRecord* step = open_step()) {
        step->decoded_reply = decoded_reply;
        // The action is timed from here.
        seconds_since_last_stage();
    }
}

void RunReport::action_done(const std::string& action_description) {
    if (StepRecord* step = open_step()) {
        step->action_description = action_description;
        step->action_seconds = seconds_since_last_stage();
    }
}

void RunReport::marked_copy_expected(const std::string& marked_copy_path) {
    if (open_step()) open_step_marked_copy_ = marked_copy_path;
}

std::string RunReport::finish(RunEndKind kind, const std::string& result) {
    end_run(kind, result);
    return result;
}

void RunReport::fail(const std::string& failure) {
    if (StepRecord* step = open_step()) step->failure = failure;
    end_run(RunEndKind::failed, failure);
}

StepRecord* RunReport::open_step() { return active_ && step_open_ ? &record_.steps.back() : nullptr; }

void RunReport::close_open_step() {
    step_open_ = false;
    StepRecord& step = record_.steps.back();
    std::size_t position = record_.steps.size() - 1;
    guarded([&] {
        if (!open_step_marked_copy_.empty()) {
            if (is_complete_png(open_step_marked_copy_)) {
                keep_picture(step, open_step_marked_copy_, true);
                return;
            }
            // Written later, perhaps by another thread: taken at a later rewrite.
            pending_marked_copies_.push_back({position, open_step_marked_copy_});
        }
        // The screenshot file is still this step's: the next capture has not begun.
        if (step.screenshot_written == true) keep_picture(step, open_step_screenshot_, false);
    });
}

void RunReport::keep_picture(StepRecord& step, const std::string& source, bool marked) {
    std::string name = picture_name(step.index);
    copy_file_atomically(source, path_join({folder_, name}));
    step.image_file = name;
    step.image_is_marked = marked;
}

void RunReport::take_marked_copies_written_since() {
    std::vector<PendingMarkedCopy> still_pending;
    for (const PendingMarkedCopy& pending : pending_marked_copies_) {
        if (is_complete_png(pending.path)) {
            keep_picture(record_.steps[pending.step_position], pending.path, true);
        } else {
            still_pending.push_back(pending);
        }
    }
    pending_marked_copies_ = std::move(still_pending);
}

void RunReport::rewrite_page() {
    guarded([&] { take_marked_copies_written_since(); });
    guarded([&] {
        // The model section as the latest request reloaded it.
        record_.model_name = model_setting_text("model_name");
        record_.base_url = model_setting_text("base_url");
        record_.coordinate_convention = convention_text();
        write_text_file_atomically(page_path(), render_report_page(record_));
    });
}

void RunReport::end_run(RunEndKind kind, const std::string& text) {
    if (!active_) return;
    if (step_open_) close_open_step();
    record_.end = RunEnd{kind, text, monotonic_seconds() - run_start_};
    rewrite_page();
    // Named when there is a page to open, even one that a failed rewrite left a step behind.
    if (path_exists(page_path())) log_print("运行报告:", absolute_path(page_path()));
    active_ = false;
}

std::string RunReport::page_path() const { return path_join({folder_, kReportPageName}); }

double RunReport::seconds_since_last_stage() {
    double now = monotonic_seconds();
    double seconds = now - last_stage_;
    last_stage_ = now;
    return seconds;
}

void RunReport::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        // Once per run: a full disk would otherwise repeat itself at every step.
        if (failure_logged_) return;
        failure_logged_ = true;
        log_print("运行报告写入失败:", e.what());
    }
}

}  // namespace tenvik
