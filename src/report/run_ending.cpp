#include "report/run_ending.h"

namespace tenvik {

std::string run_ending_title(RunEndKind kind, long long step_limit) {
    switch (kind) {
        case RunEndKind::completed: return "任务已完成";
        case RunEndKind::given_up: return "模型放弃了任务（回复 difficult）";
        case RunEndKind::step_limit: return "已达到步数上限（" + std::to_string(step_limit) + " 步），任务未完成";
        case RunEndKind::stopped: return "已被用户停止";
        case RunEndKind::failed: return "运行失败";
    }
    return "运行结束";
}

const char* run_ending_text_label(RunEndKind kind) {
    if (kind == RunEndKind::step_limit) return "最后状态";
    if (kind == RunEndKind::failed) return "原因";
    return "结果";
}

const char* run_ending_sign(RunEndKind kind) {
    switch (kind) {
        case RunEndKind::completed: return "✅";
        case RunEndKind::given_up: return "⚠️";
        case RunEndKind::step_limit: return "⏱️";
        case RunEndKind::stopped: return "⏹️";
        case RunEndKind::failed: return "❌";
    }
    return "";
}

std::string run_ending_line(RunEndKind kind, const std::string& text, long long step_limit) {
    std::string line = std::string(run_ending_sign(kind)) + " 运行结束：" + run_ending_title(kind, step_limit);
    // The stop's own text says nothing the title does not.
    if (kind != RunEndKind::stopped) line += "，" + std::string(run_ending_text_label(kind)) + ": " + text;
    return line;
}

}  // namespace tenvik
