// ctest-labels: unit
#include <gtest/gtest.h>

#include "platform/active_window_history.h"

namespace tenvik {
namespace {

// Each window once, at the place of its latest activation; the oldest fall
// out beyond sixteen.
TEST(ActiveWindowHistory, KeepsTheLatestActivationOfEachWindowNewestFirst) {
    ActiveWindowHistory history;
    EXPECT_TRUE(history.newest_first().empty());
    for (NativeWindowHandle window : {1, 2, 3, 2}) history.note(window);
    EXPECT_EQ(history.newest_first(), (std::vector<NativeWindowHandle>{2, 3, 1}));
    for (NativeWindowHandle window = 10; window < 30; ++window) history.note(window);
    std::vector<NativeWindowHandle> kept = history.newest_first();
    ASSERT_EQ(kept.size(), 16u);
    EXPECT_EQ(kept.front(), 29u);
    EXPECT_EQ(kept.back(), 14u);
}

}  // namespace
}  // namespace tenvik
