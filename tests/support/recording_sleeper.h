#pragma once

#include <memory>

#include "common/number_format.h"
#include "common/sleeper.h"
#include "support/operation_record.h"

namespace tenvik::testing {

// Records "sleep(<seconds>)" instead of waiting.
class RecordingSleeper : public Sleeper {
public:
    explicit RecordingSleeper(std::shared_ptr<OperationRecord> record) : record_(std::move(record)) {}
    void sleep_seconds(double seconds) override { record_->add("sleep(" + format_real(seconds) + ")"); }

private:
    std::shared_ptr<OperationRecord> record_;
};

}  // namespace tenvik::testing
