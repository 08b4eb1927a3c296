#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace tenvik::testing {

class CoutCapture;

// One sequence of what the recording stand-ins saw, in order. Given a
// CoutCapture, the lines logged in between are woven in as "log: <line>", so
// that the order of operations, waits and messages can be checked as one.
// Only lines logged after the record was made count.
class OperationRecord {
public:
    explicit OperationRecord(const CoutCapture* output = nullptr);

    void add(const std::string& line);
    // Everything recorded so far, including lines logged since the last operation.
    std::vector<std::string> lines();

private:
    void take_new_output();

    const CoutCapture* output_;
    std::size_t output_taken_ = 0;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace tenvik::testing
