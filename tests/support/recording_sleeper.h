#pragma once

#include <memory>

#include "common/number_format.h"
#include "common/sleeper.h"
#include "common/stop_flag.h"
#include "support/operation_record.h"

namespace tenvik::testing {

// Records "sleep(<seconds>)" instead of waiting.
class RecordingSleeper : public Sleeper {
public:
    explicit RecordingSleeper(std::shared_ptr<OperationRecord> record) : record_(std::move(record)) {}

    // Sets should_exit during the given wait (counted from 1), like a stop
    // pressed while it lasts.
    void stop_during_wait(int number) { stop_during_ = number; }

    void sleep_seconds(double seconds) override {
        record_->add("sleep(" + format_real(seconds) + ")");
        if (++waits_ == stop_during_) should_exit = true;
    }

private:
    std::shared_ptr<OperationRecord> record_;
    int stop_during_ = 0;
    int waits_ = 0;
};

}  // namespace tenvik::testing
