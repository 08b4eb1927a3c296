#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/own_windows.h"
#include "support/operation_record.h"

namespace tenvik::testing {

// The program's own windows as a test sets them: which points they cover
// (asked anew at every question, so that a window can step aside while a
// press waits) and whether they have the keyboard focus. Records each focus
// return.
class ScriptedOwnWindows : public OwnWindows {
public:
    explicit ScriptedOwnWindows(std::shared_ptr<OperationRecord> record) : record_(std::move(record)) {}

    void follow_active_window() override {}
    void set_windows(const std::vector<NativeWindowHandle>&) override {}
    bool window_at(ScreenPoint point) override { return covers && covers(point); }
    bool has_keyboard_focus() override { return focused; }
    bool return_focus() override {
        record_->add("return_focus()");
        return false;
    }

    std::function<bool(ScreenPoint)> covers;
    bool focused = false;

private:
    std::shared_ptr<OperationRecord> record_;
};

}  // namespace tenvik::testing
