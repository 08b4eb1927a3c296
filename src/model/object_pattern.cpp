#include "model/object_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "common/utf8.h"

namespace tenvik {

namespace {

// A flat JSON object with at least one member whose values are strings, plain
// non-negative numbers, literals, or bracketed runs taken as short as possible.
constexpr char object_pattern[] =
    R"(\{\s*"(?:[^"\\]|\\.)*"\s*:\s*(?:"(?:[^"\\]|\\.)*"|\d+\.?\d*|true|false|null|\[.*?\]|\{.*?\})\s*)"
    R"((?:,\s*"(?:[^"\\]|\\.)*"\s*:\s*(?:"(?:[^"\\]|\\.)*"|\d+\.?\d*|true|false|null|\[.*?\]|\{.*?\})\s*)*\})";

// Work limits. PCRE2's own limits bound one match attempt; the scan as a whole
// is bounded by counting the steps of the matcher (automatic callouts) against
// one budget, since a reply can hold many matches each costly to reach. A
// genuine reply needs a tiny fraction of either; a crafted one that needs more
// counts as having no match.
constexpr std::uint32_t match_limit = 1'000'000;
constexpr std::uint32_t depth_limit = 10'000;
constexpr std::size_t jit_stack_size = 4 * 1024 * 1024;
constexpr std::uint64_t scan_step_budget = 20'000'000;

int count_step(pcre2_callout_block*, void* remaining_steps) {
    auto& remaining = *static_cast<std::uint64_t*>(remaining_steps);
    if (remaining == 0) return PCRE2_ERROR_MATCHLIMIT;
    --remaining;
    return 0;
}

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Code = std::unique_ptr<pcre2_code, Deleter<pcre2_code, pcre2_code_free>>;
using MatchData = std::unique_ptr<pcre2_match_data, Deleter<pcre2_match_data, pcre2_match_data_free>>;
using MatchContext = std::unique_ptr<pcre2_match_context, Deleter<pcre2_match_context, pcre2_match_context_free>>;
using JitStack = std::unique_ptr<pcre2_jit_stack, Deleter<pcre2_jit_stack, pcre2_jit_stack_free>>;

template <typename Pointer>
Pointer checked(Pointer pointer) {
    if (!pointer) throw std::bad_alloc();
    return pointer;
}

// Invalid UTF-8 in a reply is allowed: it is never part of a match.
const pcre2_code* compiled_object_pattern() {
    static const Code code = [] {
        int error_code = 0;
        PCRE2_SIZE error_offset = 0;
        Code compiled(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(object_pattern), PCRE2_ZERO_TERMINATED,
                                    PCRE2_UTF | PCRE2_UCP | PCRE2_DOTALL | PCRE2_MATCH_INVALID_UTF | PCRE2_AUTO_CALLOUT, &error_code,
                                    &error_offset, nullptr));
        if (!compiled) throw std::logic_error("reply object pattern does not compile");
        pcre2_jit_compile(compiled.get(), PCRE2_JIT_COMPLETE);
        return compiled;
    }();
    return code.get();
}

bool is_limit_hit(int result) {
    return result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT ||
           result == PCRE2_ERROR_JIT_STACKLIMIT;
}

}  // namespace

std::optional<std::string_view> longest_object_match(std::string_view text) {
    const pcre2_code* code = compiled_object_pattern();
    MatchData match(checked(pcre2_match_data_create_from_pattern(code, nullptr)));
    MatchContext context(checked(pcre2_match_context_create(nullptr)));
    JitStack jit_stack(checked(pcre2_jit_stack_create(32 * 1024, jit_stack_size, nullptr)));
    pcre2_set_match_limit(context.get(), match_limit);
    pcre2_set_depth_limit(context.get(), depth_limit);
    pcre2_jit_stack_assign(context.get(), nullptr, jit_stack.get());
    std::uint64_t remaining_steps = scan_step_budget;
    pcre2_set_callout(context.get(), count_step, &remaining_steps);

    std::optional<std::string_view> longest;
    std::size_t longest_length = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0,
                                 match.get(), context.get());
        if (result == PCRE2_ERROR_NOMATCH) break;
        if (is_limit_hit(result)) return std::nullopt;
        if (result < 0) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(result, message, sizeof message);
            throw std::runtime_error("reply object pattern: " + std::string(reinterpret_cast<char*>(message)));
        }
        const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match.get());
        std::string_view found = text.substr(offsets[0], offsets[1] - offsets[0]);
        std::size_t length = utf8_code_point_count(found);
        if (!longest || length > longest_length) {
            longest = found;
            longest_length = length;
        }
        start = offsets[1];
    }
    return longest;
}

}  // namespace tenvik
