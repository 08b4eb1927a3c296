/*
 * Merges explicitly added lines with captured std::cout lines by pulling in new log text before
 * each addition and each reading. The capture is held by plain pointer, so it must outlive the
 * record.
 */
#include "support/operation_record.h"

#include "support/output_capture.h"

namespace tenvik::testing {

OperationRecord::OperationRecord(const CoutCapture* output)
    : output_(output), output_taken_(output ? output->text().size() : 0) {}

// Call with mutex_ held. Only finished lines are taken: from "a\nb" at offset 0 it records "log:
// a" and moves to offset 2, leaving "b" until its line feed arrives.
void OperationRecord::take_new_output() {
    if (!output_) return;
    std::string text = output_->text();
    std::size_t end;
    while ((end = text.find('\n', output_taken_)) != std::string::npos) {
        lines_.push_back("log: " + text.substr(output_taken_, end - output_taken_));
        output_taken_ = end + 1;
    }
}

void OperationRecord::add(const std::string& line) {
    std::lock_guard lock(mutex_);
    take_new_output();
    lines_.push_back(line);
}

std::vector<std::string> OperationRecord::lines() {
    std::lock_guard lock(mutex_);
    take_new_output();
    return lines_;
}

}  // namespace tenvik::testing
