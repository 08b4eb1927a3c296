// ctest-labels: unit
#include <gtest/gtest.h>

#include <string>

#include "report/html_text.h"

namespace tenvik {
namespace {

TEST(HtmlText, HostileTextsBecomePlainText) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // The ampersand is escaped even where it already starts an entity, so "&lt;" in the input
    // becomes "&amp;lt;" and the reader sees the very characters that were sent.
    const Case cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"</section></main><h1>x</h1>", "&lt;/section&gt;&lt;/main&gt;&lt;h1&gt;x&lt;/h1&gt;"},
        {"\" onerror=\"alert(1)", "&quot; onerror=&quot;alert(1)"},
        {"' onload='x", "&#39; onload=&#39;x"},
        {"a & b &lt; c", "a &amp; b &amp;lt; c"},
        {"<!-- -->", "&lt;!-- --&gt;"},
        {"<img src=x>", "&lt;img src=x&gt;"},
        {"中文 😀\n\t行", "中文 😀\n\t行"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(html_escape(c.text), c.escaped) << c.text;
}

TEST(HtmlText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // 0xFF never occurs in UTF-8 and 0xC3 lacks its second byte, so each becomes one U+FFFD (EF BF
    // BD), while the "<" between them is still escaped.
    EXPECT_EQ(html_escape("a\xff<\xc3"), "a\xEF\xBF\xBD&lt;\xEF\xBF\xBD");
    // An overlong "<" cannot slip through as a tag.
    EXPECT_EQ(html_escape("\xc0\xbcscript"), "\xEF\xBF\xBD\xEF\xBF\xBDscript");
}

}  // namespace
}  // namespace tenvik
