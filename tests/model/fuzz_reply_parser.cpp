// Random and mutated replies through the parser and the text form, built with
// AddressSanitizer and UndefinedBehaviorSanitizer: no crash, no hang.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/text_form.h"
#include "model/reply_parser.h"
#include "support/output_capture.h"

namespace tenvik {
namespace {

const std::vector<std::string> seeds = {
    "```json\n{\"current_status\": \"进行中\", \"whether_completed\": \"False\", \"element_info\": \"按钮\", "
    "\"coordinates\": [500, 300], \"action\": \"click\", \"type_information\": \"\"}\n```",
    "{{\"a\": -1}}",
    "{\"a\": {\"b\": {\"c\": [1, 2.5e-3, NaN, -Infinity]}}}",
    "好的 {\"a\": \"it's \\\"x\\\" \\u4e2d\\ud83d\\ude00\"} 完成 ✅",
    "[[[[{\"a\": null, \"b\": true}]]]]",
};

// Pieces that exercise the pattern, the decoder and the text form.
const std::vector<std::string> pieces = {
    "{", "}", "[", "]", "\"", "\\", ":", ",", " ", "\n", "\t", "\u3000", "\u2028", "NaN", "Infinity", "-", "1",
    "0.5", "e9", "true", "null", "```json", "```", "\\u", "d83d", "中", "😀", "\u200d", "\x7f", std::string(1, '\0'),
    "\xff", "\xc3", "\xed\xa0\x80", "\xef\xbb\xbf", "\"a\": ", "\"\\\"\"",
};

std::string mutated(std::string text, std::mt19937& random) {
    std::uniform_int_distribution<int> operation(0, 3);
    int steps = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < steps; ++i) {
        std::size_t at = text.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, text.size())(random);
        const std::string& piece = pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        switch (operation(random)) {
            case 0: text.insert(at, piece); break;
            case 1: if (at < text.size()) text.erase(at, std::uniform_int_distribution<std::size_t>(1, 6)(random)); break;
            case 2: if (at < text.size()) text[at] = static_cast<char>(random()); break;
            default: text.insert(at, text.substr(at / 2, std::uniform_int_distribution<std::size_t>(1, 40)(random))); break;
        }
    }
    return text;
}

std::string random_reply(std::mt19937& random) {
    std::string text;
    int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i) text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    return text;
}

TEST(FuzzReplyParser, RandomAndMutatedRepliesNeitherCrashNorHang) {
    std::mt19937 random(20240601);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int decoded = 0, rounds = 0;
    for (; rounds < 20000 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        std::string reply = rounds % 2 ? random_reply(random)
                                       : mutated(seeds[static_cast<std::size_t>(rounds / 2) % seeds.size()], random);
        testing::CoutCapture capture;
        std::optional<Json> value = parse_json(reply);
        if (value) {
            std::string text_form = to_text_form(*value);
            ASSERT_EQ(text_form.find('\n'), std::string::npos) << reply;
            ++decoded;
        }
        ASSERT_FALSE(capture.text().empty());
    }
    // The mutations must leave many replies decodable, or the loop tests little.
    EXPECT_GT(decoded, rounds / 50);
    std::printf("%d replies, %d decoded\n", rounds, decoded);
}

}  // namespace
}  // namespace tenvik
