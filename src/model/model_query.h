#pragma once

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/chat_client.h"

namespace tenvik {

// Asks the vision model for the next step with the current screenshot.
// nullopt when a soft precondition fails (no screenshot, unreadable image,
// no API key) or the reply carries no text, with the reason in
// `no_reply_reason` when given; other failures are exceptions. `on_retry`
// hears of each attempt of the request that is tried again.
std::optional<std::string> get_next_element(const std::string& user_content, std::string* no_reply_reason = nullptr,
                                            const RetryListener& on_retry = {});

// "data:image/png;base64,..." of a fresh PNG encoding of the image, or nullopt
// (after its message) when it cannot be read or encoded.
std::optional<std::string> read_local_image(const std::string& image_path);

// The PNG bytes sent for an image: an in-memory encoding with OpenCV's
// default settings; empty when it cannot be encoded.
std::vector<unsigned char> encode_png_for_upload(const cv::Mat& image);

}  // namespace tenvik
