// ctest-labels: unit
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/version.h"

namespace tenvik {
namespace {

// Package tools and the installer compare versions as numbers separated by dots.
TEST(Version, IsThreeNumbersSeparatedByDots) {
    EXPECT_TRUE(std::regex_match(std::string(tenvik_version()), std::regex("(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*)){2}")))
        << tenvik_version();
}

}  // namespace
}  // namespace tenvik
