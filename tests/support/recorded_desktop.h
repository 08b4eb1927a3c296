#pragma once

#include <memory>

#include "support/operation_record.h"

namespace tenvik::testing {

// For its lifetime the pointer, keyboard, screenshots (a uniform one), waits
// and clipboard are recording stand-ins writing into one record; the system's
// own come back afterwards.
class RecordedDesktop {
public:
    RecordedDesktop();
    ~RecordedDesktop();
    RecordedDesktop(const RecordedDesktop&) = delete;
    RecordedDesktop& operator=(const RecordedDesktop&) = delete;

    const std::shared_ptr<OperationRecord> record = std::make_shared<OperationRecord>();
};

}  // namespace tenvik::testing
