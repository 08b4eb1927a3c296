#include "model/reply_parser.h"

#include <exception>
#include <string_view>

#include "common/log_print.h"
#include "common/unicode_whitespace.h"
#include "model/object_pattern.h"
#include "model/reply_decoder.h"

namespace tenvik {

namespace {

constexpr std::string_view opening_fence = "```json";
constexpr std::string_view closing_fence = "```";

// The fences are looked at before trimming, so a fence with whitespace
// outside it stays in the text.
std::string_view without_fences(std::string_view text) {
    if (text.starts_with(opening_fence)) text.remove_prefix(opening_fence.size());
    if (text.ends_with(closing_fence)) text.remove_suffix(closing_fence.size());
    return text;
}

// The text from the first "{" through the last "}", when the first stands before the last.
std::optional<std::string_view> outermost_braces(std::string_view text) {
    std::size_t first = text.find('{');
    std::size_t last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || first > last) return std::nullopt;
    return text.substr(first, last - first + 1);
}

// End of a leading run "\s*{\s*{\s*", or npos.
std::size_t doubled_opening_brace_end(std::string_view text) {
    std::size_t pos = 0;
    for (int brace = 0; brace < 2; ++brace) {
        pos = skip_whitespace_forward(text, pos);
        if (pos == text.size() || text[pos] != '{') return std::string_view::npos;
        ++pos;
    }
    return skip_whitespace_forward(text, pos);
}

// Start of a trailing run "\s*}\s*}\s*", or npos.
std::size_t doubled_closing_brace_start(std::string_view text) {
    std::size_t end = text.size();
    for (int brace = 0; brace < 2; ++brace) {
        end = skip_whitespace_backward(text, end);
        if (end == 0 || text[end - 1] != '}') return std::string_view::npos;
        --end;
    }
    return skip_whitespace_backward(text, end);
}

// Doubled braces at the very start and at the very end become single ones,
// once each; the rest of the text stays as it is. Scanned directly rather than
// by a regular expression so that the time stays linear in the text.
std::string without_doubled_braces(std::string_view text) {
    std::string cleaned(text);
    if (std::size_t end = doubled_opening_brace_end(cleaned); end != std::string_view::npos) {
        cleaned.replace(0, end, "{");
    }
    if (std::size_t start = doubled_closing_brace_start(cleaned); start != std::string_view::npos) {
        cleaned.replace(start, std::string::npos, "}");
    }
    return cleaned;
}

std::optional<Json> decode_cleaned(std::string_view trimmed, const JsonDecodeError& first_error) {
    log_print(std::string("JSON解析错误: ") + first_error.what());
    std::string cleaned = without_doubled_braces(trimmed);
    log_print("清理后的JSON: " + cleaned);
    try {
        return decode_json_value(cleaned);
    } catch (const JsonDecodeError& second_error) {
        log_print(std::string("二次解析失败: ") + second_error.what());
        return std::nullopt;
    }
}

std::optional<Json> parse_trimmed(std::string_view trimmed) {
    std::string_view candidate = trimmed;
    if (std::optional<std::string_view> match = longest_object_match(trimmed)) {
        candidate = *match;
        log_print("从AI输出中提取的JSON: " + std::string(candidate));
    } else {
        log_print("正则匹配JSON失败，尝试原始方法");
        if (std::optional<std::string_view> braces = outermost_braces(trimmed)) {
            candidate = *braces;
            log_print("提取的有效JSON: " + std::string(candidate));
        }
    }
    try {
        return decode_json_value(candidate);
    } catch (const JsonDecodeError& error) {
        return decode_cleaned(trimmed, error);
    }
}

}  // namespace

std::optional<Json> parse_json(const std::string& json_str) {
    try {
        return parse_trimmed(trim_unicode_whitespace(without_fences(json_str)));
    } catch (const std::exception& error) {
        log_print(std::string("解析过程中发生错误: ") + error.what());
        return std::nullopt;
    }
}

}  // namespace tenvik
