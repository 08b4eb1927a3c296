#pragma once

#include <string>

namespace tenvik {

// How a run ended.
enum class RunEndKind {
    completed,   // the model said "True"
    given_up,    // the model said "difficult"
    step_limit,  // the steps ran out before the task was done
    stopped,     // the stop flag
    failed,      // a failure left the run
};

// How a run that returned ended: its kind, the result text the run gives
// back (the model's status, or "程序已被用户中断") and the run's step limit.
struct RunEnding {
    RunEndKind kind = RunEndKind::completed;
    std::string text;
    long long step_limit = 0;
};

// The sign that stands for the kind: ✅ ⚠️ ⏱️ ⏹️ ❌.
const char* run_ending_sign(RunEndKind kind);

// What happened, in a few words: "任务已完成", "已达到步数上限（15 步），任务未完成", ...
std::string run_ending_title(RunEndKind kind, long long step_limit);

// What the text that comes with the ending is: "结果", "最后状态" or "原因".
const char* run_ending_text_label(RunEndKind kind);

// The log's closing line: a sign of its own per kind, the title, then the
// result or the failure's reason.
std::string run_ending_line(RunEndKind kind, const std::string& text, long long step_limit);

}  // namespace tenvik
