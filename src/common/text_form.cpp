/*
 * Renders a Json value as one line of text by recursing through objects and arrays. Strings take
 * the longest path: quoted_text picks the quote and separates well-formed stretches from stray
 * bytes, append_well_formed cuts each stretch at the characters that a shared PCRE2 pattern finds,
 * and append_printable copies what lies between. format_value skips all this for a string at the
 * top level.
 */
#include "common/text_form.h"

// Must come before pcre2.h, which uses it to map the generic names to the 8-bit functions that
// take UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "common/character_escapes.h"
#include "common/number_format.h"
#include "common/utf8.h"

namespace tenvik {

namespace {

// Characters that a text form writes as escapes: the Unicode categories of
// non-printable characters, except the ASCII blank.
class NonPrintableFinder {
public:
    NonPrintableFinder() {
        // The lookahead spares only the ASCII blank, which belongs to Zs; a no-break space is
        // still matched. Line feeds (Cc) and the separators Zl and Zp are matched too, which keeps
        // the result on one line.
        static const char categories[] = R"((?!\x20)[\p{Cc}\p{Cf}\p{Cs}\p{Co}\p{Cn}\p{Zl}\p{Zp}\p{Zs}])";
        int error_code = 0;
        PCRE2_SIZE error_offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(categories), PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_UCP,
                              &error_code, &error_offset, nullptr);
        if (!code_) throw std::logic_error("text form pattern does not compile");
        // The result can be ignored: without JIT code pcre2_match interprets the pattern.
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    }
    ~NonPrintableFinder() { pcre2_code_free(code_); }
    // A copy would free the same compiled pattern twice.
    NonPrintableFinder(const NonPrintableFinder&) = delete;
    NonPrintableFinder& operator=(const NonPrintableFinder&) = delete;

    using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

    // Each match writes its offsets here, so every caller gets its own block while the compiled
    // pattern is shared read-only.
    MatchData make_match_data() const {
        MatchData match(pcre2_match_data_create_from_pattern(code_, nullptr), pcre2_match_data_free);
        if (!match) throw std::bad_alloc();
        return match;
    }

    // Offset and length of the first non-printable character in well-formed UTF-8 text, or npos.
    std::pair<std::size_t, std::size_t> find(std::string_view text, const MatchData& match) const {
        // PCRE2_NO_UTF_CHECK makes well-formed text a precondition, as malformed input would be
        // undefined behaviour; quoted_text meets it by passing only valid prefixes.
        int result = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                 PCRE2_NO_UTF_CHECK, match.get(), nullptr);
        // No match is also a negative code, so it is tested before the general failure.
        if (result == PCRE2_ERROR_NOMATCH) return {std::string_view::npos, 0};
        if (result < 0) throw std::runtime_error("text form: character classification failed");
        PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match.get());
        return {offsets[0], offsets[1] - offsets[0]};
    }

private:
    pcre2_code* code_ = nullptr;
};

const NonPrintableFinder& non_printable_finder() {
    // Compiled once, on first use; the language makes this initialisation thread-safe.
    static const NonPrintableFinder finder;
    return finder;
}

void append_printable(std::string& out, std::string_view text, char quote) {
    for (char c : text) {
        // The other kind of quote needs no backslash and passes unchanged.
        if (c == '\\' || c == quote) out += '\\';
        out += c;
    }
}

// Well-formed UTF-8 text: printable characters as they are, the others escaped.
void append_well_formed(std::string& out, std::string_view text, char quote) {
    const NonPrintableFinder& finder = non_printable_finder();
    NonPrintableFinder::MatchData match = finder.make_match_data();
    while (!text.empty()) {
        // Offsets count from the start of the remaining text. For "a", a line feed and "b", found
        // is 1 and length 1: "a" and the escape are written, and "b" is left for the final append.
        auto [found, length] = finder.find(text, match);
        if (found == std::string_view::npos) break;
        append_printable(out, text.substr(0, found), quote);
        out += escaped_code_point(utf8_code_point(text, found, length));
        text.remove_prefix(found + length);
    }
    append_printable(out, text, quote);
}

std::string quoted_text(std::string_view text) {
    bool has_single = text.find('\'') != std::string_view::npos;
    bool has_double = text.find('"') != std::string_view::npos;
    // Double quotes are used only when they save escaping: it's becomes "it's", but a text with
    // both kinds gets single quotes and escaped single quotes inside.
    char quote = (has_single && !has_double) ? '"' : '\'';
    std::string out(1, quote);
    // A decoded reply is always well-formed; a text built elsewhere may not be,
    // and each stray byte is then shown as \xhh rather than passed on raw.
    while (!text.empty()) {
        std::size_t valid = utf8_valid_prefix_length(text);
        append_well_formed(out, text.substr(0, valid), quote);
        // Past this test text[valid] exists and is the byte that broke the sequence.
        if (valid == text.size()) break;
        // The cast keeps a byte such as 0xff from being sign-extended into a huge code point where
        // char is signed.
        out += escaped_code_point(static_cast<unsigned char>(text[valid]));
        text.remove_prefix(valid + 1);
    }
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
                // Names are quoted like any string: {"a":[1,true]} becomes {'a': [1, True]}.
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
        // Kept apart from the signed case because values above the int64 maximum would turn
        // negative there.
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
    // Only the outermost string stays bare; one inside an array or object is still quoted.
    return value.is_string() ? value.get<std::string>() : to_text_form(value);
}

}  // namespace tenvik
