#include "screen/marked_copy_writer.h"

#include <system_error>

#include "screen/target_marking.h"

namespace tenvik {

void MarkedCopyWriter::start(const Json& coordinates, const std::string& input_path, const std::string& output_path) {
    wait();
    std::function<bool()> draw_and_write = prepare_marking(coordinates, input_path, output_path);
    try {
        pending_ = std::async(std::launch::async, draw_and_write);
    } catch (const std::system_error&) {
        // No thread to be had: the copy is still owed, so it is written here.
        draw_and_write();
    }
}

void MarkedCopyWriter::wait() {
    // The work catches its own failures, so there is nothing to rethrow.
    if (pending_.valid()) pending_.get();
}

}  // namespace tenvik
