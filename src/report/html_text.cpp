#include "report/html_text.h"

#include "common/utf8.h"

namespace tenvik {

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t length = utf8_sequence_length(text, offset);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++offset;
            continue;
        }
        if (length == 1) {
            switch (text[offset]) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&#39;"; break;
                default: out += text[offset]; break;
            }
        } else {
            out.append(text, offset, length);
        }
        offset += length;
    }
    return out;
}

}  // namespace tenvik
