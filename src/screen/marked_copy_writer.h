#pragma once

#include <future>
#include <string>

#include "common/json.h"

namespace tenvik {

// Writes marked copies on a second thread, one at a time, so that the step
// goes on meanwhile. Each copy is written before the next one begins and
// before the writer is gone.
class MarkedCopyWriter {
public:
    MarkedCopyWriter() = default;
    MarkedCopyWriter(const MarkedCopyWriter&) = delete;
    MarkedCopyWriter& operator=(const MarkedCopyWriter&) = delete;
    ~MarkedCopyWriter() { wait(); }

    // mark_coordinate_on_image with the default marks: the screenshot is read
    // now and path failures reach the caller now; drawing and writing follow
    // in the background. The result is not kept, as nobody looks at it.
    void start(const Json& coordinates, const std::string& input_path, const std::string& output_path);

    // Returns once the copy under way, if any, has been written.
    void wait();

private:
    std::future<bool> pending_;
};

}  // namespace tenvik
