// ctest-labels: unit
#include <gtest/gtest.h>

#include <string>

#include "common/character_escapes.h"
#include "common/log_print.h"
#include "support/output_capture.h"

namespace tenvik {
namespace {

// Checks that control characters reach the terminal as visible escapes while line feeds, tabs and
// printable text stay as they are. A table drives the escaping function directly, and a second
// test captures what log_print writes to show that it applies the same escaping.
struct EscapeCase {
    const char* name;
    std::string text;
    std::string shown;
};

TEST(TerminalControls, AreWrittenAsEscapesAndEverythingElseStays) {
    // A C1 control takes two bytes in UTF-8 but is shown by its code point: C2 9B is U+009B and
    // becomes \x9b, just as a stray byte 9B does.
    const EscapeCase cases[] = {
        {"plain", "已粘贴: hello 🙂", "已粘贴: hello 🙂"},
        {"empty", "", ""},
        {"tab_and_line_feed_lay_out_text", "a\tb\nc", "a\tb\nc"},
        {"nul_and_c0", std::string("a\0b\x01" "c\x1f", 6), "a\\x00b\\x01c\\x1f"},
        {"escape_sequences", "\x1b[31mred\x1b]0;title\x07", "\\x1b[31mred\\x1b]0;title\\x07"},
        {"carriage_return_and_backspace", "safe\rrm\b", "safe\\rrm\\x08"},
        {"delete", "a\x7f", "a\\x7f"},
        {"c1_controls", "\xc2\x80\xc2\x9b" "2J\xc2\x9f", "\\x80\\x9b2J\\x9f"},
        {"next_to_c1_printable", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        {"stray_bytes", "a\x9b" "b\xff\xc3", "a\\x9bb\\xff\\xc3"},
        {"backslashes_stay", "C:\\Users\\x1b", "C:\\Users\\x1b"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(escape_terminal_controls(c.text), c.shown) << c.name;
    }
}

TEST(TerminalControls, EveryLoggedLineShowsThemEscaped) {
    testing::CoutCapture output;
    log_print("下一步应该点击的元素:", "按钮\x1b[2J");
    // The literal is split because b is a hex digit and would otherwise join the \x01 escape.
    log_print("\n已粘贴: a\x01" "b");
    EXPECT_EQ(output.text(), "下一步应该点击的元素: 按钮\\x1b[2J\n\n已粘贴: a\\x01b\n");
}

}  // namespace
}  // namespace tenvik
