#pragma once

#include <string>
#include <string_view>

namespace tenvik {

// Text made safe as HTML element content and as a quoted attribute value:
// & < > " ' become character references, and bytes that are not well-formed
// UTF-8 become U+FFFD, so that no text from the model or the task can open
// or close an element.
std::string html_escape(std::string_view text);

}  // namespace tenvik
