#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "report/run_record.h"

namespace tenvik {

// The report page of one run, told by the run loop what happens. Set by the
// settings section "report_config" active when the run starts. The page and
// the step pictures go into a folder of their own; the page is rewritten
// after every step and at the end. Nothing here fails the run: the first
// failure of a run is logged, later ones are not, and the report goes on
// where it still can.
class RunReport {
public:
    RunReport(const std::string& task_text, long long step_limit, bool dry_run = false);
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // A new step begins with its capture; the page is brought up to the steps before.
    void begin_step(long long index);
    void capture_done(bool screenshot_written, const std::string& screenshot_path);
    void query_retried(const std::string& retry_line);
    void reply_received(const std::optional<std::string>& reply_text);
    void reply_decoded(const Json& decoded_reply);
    void action_done(const std::string& action_description);
    // Where the step's marked copy is written, now or later.
    void marked_copy_expected(const std::string& marked_copy_path);

    // The run ends: the last page is written and its path logged.
    // finish returns the result it was given.
    std::string finish(RunEndKind kind, const std::string& result);
    void fail(const std::string& failure);

private:
    struct PendingMarkedCopy {
        std::size_t step_position;
        std::string path;
    };

    StepRecord* open_step();
    void close_open_step();
    void keep_picture(StepRecord& step, const std::string& source, bool marked);
    void take_marked_copies_written_since();
    void rewrite_page();
    void end_run(RunEndKind kind, const std::string& text);
    std::string page_path() const;
    double seconds_since_last_stage();
    // Runs one piece of report work; a failure is logged once per run.
    void guarded(const std::function<void()>& work);

    bool active_ = false;
    bool failure_logged_ = false;
    std::string parent_directory_;
    std::string folder_;
    RunRecord record_;
    double run_start_ = 0;
    double last_stage_ = 0;
    bool step_open_ = false;
    std::string open_step_screenshot_;
    std::string open_step_marked_copy_;
    std::vector<PendingMarkedCopy> pending_marked_copies_;
};

}  // namespace tenvik
