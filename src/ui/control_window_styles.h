#pragma once

#include <QString>

namespace tenvik {

// purple: a run paused because the user took the pointer; yellow: the step
// limit came before the task was done; grey: the user stopped the run.
enum class StatusStyle { blue, red, orange, purple, yellow, grey };

QString title_label_style();
QString key_field_style();
QString task_box_style();
QString key_page_button_style();
QString start_button_style();
QString stop_button_style();
QString status_style(StatusStyle style);
QString control_window_style();

}  // namespace tenvik
