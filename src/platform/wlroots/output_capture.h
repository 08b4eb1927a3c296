#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/wlroots/output_picture.h"

struct wl_output;

namespace tenvik::wlroots {

// An output to capture, and the transform (wl_output) it shows its buffer with.
struct CapturedOutput {
    wl_output* output;
    unsigned transform;
};

// Takes pictures of the outputs through one of the compositor's capture
// protocols, over the run's connection.
class OutputCapture {
public:
    virtual ~OutputCapture() = default;
    // One picture of every output, asked for all at once; `place` gets each
    // (by the output's index) while its buffer holds it. Throws with a
    // Chinese text when the compositor gives none.
    virtual void capture(const std::function<void(std::size_t, const OutputPicture&)>& place) = 0;
};

// How long a capture waits for each answer; pictures are paced by the
// outputs' refresh, so a few frames' time at most.
constexpr auto kCaptureWait = std::chrono::seconds(5);

// The failures of a capture, in the words the user reads.
std::runtime_error capture_unanswered();
std::runtime_error no_picture(std::size_t output, const std::string& why);

}  // namespace tenvik::wlroots
