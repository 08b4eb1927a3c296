#pragma once

#include <opencv2/core.hpp>
#include <string>

#include "common/json.h"

namespace tenvik::testing {

// Standard Base64 back to bytes; decoding stops at the padding.
std::string base64_decode(const std::string& text);

// The screenshot a Chat Completions request body carries (its user message's
// image part, a PNG data URL), decoded as OpenCV reads it (BGR); empty when
// there is none.
cv::Mat sent_image(const Json& request_body);

}  // namespace tenvik::testing
