#pragma once

#include <QString>

#include "report/run_ending.h"
#include "ui/control_window_styles.h"

namespace tenvik {

// What the status line says at the end of a run.
struct StatusLine {
    QString text;
    StatusStyle style;
};

// A run that returned: completed keeps "✅ AI执行完成" in blue; giving up, the
// step limit and a stop say so with the log's own sign and title, each in a
// colour of its own, so that nothing but a completed task reads as success.
StatusLine finished_status(const RunEnding& ending);

// A failed run: the server refusing the key (401, 403) or the account (402)
// keeps "❌ AI执行错误，可能密钥错误或欠费"; any other failure names its reason.
StatusLine failed_status(const QString& reason, bool key_or_account_refused);

}  // namespace tenvik
