/*
 * Turns the way a run ended into the text and colour of the status line. finished_status handles a
 * run that returned and passes a failed ending on to failed_status.
 */
#include "ui/run_end_status.h"

namespace tenvik {

StatusLine finished_status(const RunEnding& ending) {
    QString told = QString::fromUtf8(run_ending_sign(ending.kind)) + " " +
                   QString::fromStdString(run_ending_title(ending.kind, ending.step_limit));
    switch (ending.kind) {
        case RunEndKind::completed: return {"✅ AI执行完成", StatusStyle::blue};
        case RunEndKind::given_up: return {told, StatusStyle::orange};
        case RunEndKind::step_limit: return {told, StatusStyle::yellow};
        case RunEndKind::stopped: return {told, StatusStyle::grey};
        // Leaves the switch for the failure line below, which shows ending.text instead of the
        // title.
        case RunEndKind::failed: break;
    }
    return failed_status(QString::fromStdString(ending.text), false);
}

StatusLine failed_status(const QString& reason, bool key_or_account_refused) {
    if (key_or_account_refused) return {"❌ AI执行错误，可能密钥错误或欠费", StatusStyle::red};
    return {"❌ AI执行错误：" + reason, StatusStyle::red};
}

}  // namespace tenvik
