#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "report/run_ending.h"

namespace tenvik {

// What one step of a run went through, as far as it got.
struct StepRecord {
    long long index = 0;  // the step index of the log's "第 {i} 次循环"
    std::optional<bool> screenshot_written;  // nullopt: the step ended before its capture did
    std::optional<double> capture_seconds;
    std::vector<std::string> query_retries;  // each attempt of the request that was tried again, as logged
    bool model_answered = false;  // the query returned (with or without text)
    std::optional<std::string> reply_text;  // nullopt after an answer without text
    std::optional<double> query_seconds;
    std::optional<Json> decoded_reply;
    std::optional<std::string> action_description;
    std::optional<double> action_seconds;
    std::optional<std::string> failure;
    std::string image_file;  // a file inside the run's folder, "" when the step has no picture
    bool image_is_marked = false;  // the marked copy rather than the plain screenshot
};

struct RunEnd {
    RunEndKind kind = RunEndKind::completed;
    std::string text;  // the run's result, or the failure's description
    double total_seconds = 0;
};

// Everything the report page shows.
struct RunRecord {
    std::string task_text;
    std::string start_time;
    std::string model_name;
    std::string base_url;
    std::string coordinate_convention;  // how the model's points are read
    std::string desktop;  // the desktop and the backends the run went through
    long long step_limit = 0;
    bool dry_run = false;  // nothing touched the desktop
    std::vector<StepRecord> steps;
    std::optional<RunEnd> end;  // nullopt while the run goes on, or when it was killed
};

}  // namespace tenvik
