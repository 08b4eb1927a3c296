// ctest-labels: unit
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/log_print.h"
#include "common/number_format.h"
#include "support/output_capture.h"

namespace tenvik {
namespace {

// Pins the text of floating-point numbers: the shortest digits that read back as the same double,
// a fixed two-decimal form, and the way log_print joins values of different kinds into one line.
struct RealCase {
    double value;
    const char* expected;
};

TEST(FormatReal, MatchesTheShortestRoundTripRendering) {
    // The rows on both sides of each limit fix where the notation changes: 0.0001 and
    // 9999999999999998.0 stay positional, while 9.99e-05 and 1e16 take an exponent of at least two
    // digits. A positional whole number keeps its .0, and negative zero keeps its sign.
    const RealCase cases[] = {
        {960.0, "960.0"},
        {639.36, "639.36"},
        {839.1600000000001, "839.1600000000001"},
        {0.6666666666666666, "0.6666666666666666"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {9.99e-05, "9.99e-05"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {-1.5e16, "-1.5e+16"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {123456.789, "123456.789"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const RealCase& c : cases) EXPECT_EQ(format_real(c.value), c.expected) << c.expected;
}

TEST(FormatFixed2, RoundsToTwoDecimals) {
    EXPECT_EQ(format_fixed2(417.5739), "417.57");
    EXPECT_EQ(format_fixed2(500.0), "500.00");
    // The double nearest to 0.005 lies slightly above it, so this rounds up and is no tie.
    EXPECT_EQ(format_fixed2(0.005), "0.01");
    EXPECT_EQ(format_fixed2(-1.234), "-1.23");
}

TEST(LogPrint, JoinsWithBlanksAndRendersEachKind) {
    testing::CoutCapture capture;
    log_print("坐标:", 960.0, 3, Json(nullptr), Json(100000), Json(2.0), Json("text"), true);
    // A call without arguments still ends a line, which gives the second line feed expected below.
    log_print();
    EXPECT_EQ(capture.text(), "坐标: 960.0 3 None 100000 2.0 text True\n\n");
}

}  // namespace
}  // namespace tenvik
