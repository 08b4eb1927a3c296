#pragma once

#include <memory>

#include "platform/clipboard.h"
#include "support/operation_record.h"

namespace tenvik::testing {

// Records "clipboard(<text>)" for each text set.
class RecordingClipboard : public Clipboard {
public:
    explicit RecordingClipboard(std::shared_ptr<OperationRecord> record) : record_(std::move(record)) {}
    void set_text(const std::string& text) override { record_->add("clipboard(" + text + ")"); }

private:
    std::shared_ptr<OperationRecord> record_;
};

}  // namespace tenvik::testing
