#include "common/text_form.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "common/number_format.h"

namespace tenvik {

namespace {

// Characters that a text form writes as escapes: the Unicode categories of
// non-printable characters, except the ASCII blank.
class NonPrintableFinder {
public:
    NonPrintableFinder() {
        static const char categories[] = R"((?!\x20)[\p{Cc}\p{Cf}\p{Cs}\p{Co}\p{Cn}\p{Zl}\p{Zp}\p{Zs}])";
        int error_code = 0;
        PCRE2_SIZE error_offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(categories), PCRE2_ZERO_TERMINATED,
                              PCRE2_UTF | PCRE2_UCP | PCRE2_NO_UTF_CHECK, &error_code, &error_offset, nullptr);
        if (!code_) throw std::logic_error("text form pattern does not compile");
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    }
    ~NonPrintableFinder() { pcre2_code_free(code_); }

    // Offset and length of the next non-printable character at or after start, or npos.
    std::pair<std::size_t, std::size_t> find(const std::string& text, std::size_t start) const {
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
            pcre2_match_data_create_from_pattern(code_, nullptr), pcre2_match_data_free);
        int result = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                                 PCRE2_NO_UTF_CHECK, match.get(), nullptr);
        if (result < 0) return {std::string::npos, 0};
        PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match.get());
        return {offsets[0], offsets[1] - offsets[0]};
    }

private:
    pcre2_code* code_ = nullptr;
};

const NonPrintableFinder& non_printable_finder() {
    static const NonPrintableFinder finder;
    return finder;
}

char32_t decode_code_point(const std::string& text, std::size_t offset, std::size_t length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
    if (length == 1) return byte(0);
    char32_t code_point = byte(0) & (0xff >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) code_point = (code_point << 6) | (byte(i) & 0x3f);
    return code_point;
}

std::string escape_code_point(char32_t code_point) {
    switch (code_point) {
        case U'\t': return "\\t";
        case U'\n': return "\\n";
        case U'\r': return "\\r";
        default: break;
    }
    char buffer[16];
    if (code_point < 0x100) {
        std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(code_point));
    } else if (code_point < 0x10000) {
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(code_point));
    } else {
        std::snprintf(buffer, sizeof buffer, "\\U%08x", static_cast<unsigned>(code_point));
    }
    return buffer;
}

void append_printable(std::string& out, const std::string& text, std::size_t begin, std::size_t end, char quote) {
    for (std::size_t i = begin; i < end; ++i) {
        char c = text[i];
        if (c == '\\' || c == quote) out += '\\';
        out += c;
    }
}

std::string quoted_text(const std::string& text) {
    bool has_single = text.find('\'') != std::string::npos;
    bool has_double = text.find('"') != std::string::npos;
    char quote = (has_single && !has_double) ? '"' : '\'';
    std::string out(1, quote);
    std::size_t position = 0;
    while (position < text.size()) {
        auto [found, length] = non_printable_finder().find(text, position);
        if (found == std::string::npos) break;
        append_printable(out, text, position, found, quote);
        out += escape_code_point(decode_code_point(text, found, length));
        position = found + length;
    }
    append_printable(out, text, position, text.size(), quote);
    out += quote;
    return out;
}

}  // namespace

std::string to_text_form(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            std::string out = "{";
            bool first = true;
            for (const auto& [name, member] : value.items()) {
                if (!first) out += ", ";
                first = false;
                out += quoted_text(name) + ": " + to_text_form(member);
            }
            return out + "}";
        }
        case Json::value_t::array: {
            std::string out = "[";
            bool first = true;
            for (const Json& element : value) {
                if (!first) out += ", ";
                first = false;
                out += to_text_form(element);
            }
            return out + "]";
        }
        case Json::value_t::string: return quoted_text(value.get_ref<const std::string&>());
        case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float: return format_real(value.get<double>());
        case Json::value_t::boolean: return value.get<bool>() ? "True" : "False";
        case Json::value_t::null:
        case Json::value_t::discarded:
        case Json::value_t::binary: break;
    }
    return "None";
}

std::string format_value(const Json& value) {
    return value.is_string() ? value.get<std::string>() : to_text_form(value);
}

}  // namespace tenvik
