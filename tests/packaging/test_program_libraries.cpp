// ctest-labels: unit posix
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

// Libraries that came only through OpenCV's image codecs library, which links
// GIS and scientific-data formats on Debian; a package would make every user
// install them. And libcurl, opened at the first request, so that starting a
// program does not load it and the libraries it links.
const char* const kUnwanted[] = {"gdal",   "hdf5",  "netcdf", "poppler",          "spatialite",
                                 "openexr", "libilm", "imath", "opencv_imgcodecs", "libcurl"};

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The programs the packages install, as packaging/programs lists them.
std::vector<std::string> packaged_programs() {
    std::istringstream list(testing::read_file(testing::source_tree_path("packaging/programs")));
    std::vector<std::string> programs;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string program;
        if (fields >> program && program[0] != '#') programs.push_back(program);
    }
    return programs;
}

TEST(ProgramLibraries, NoProgramLinksTheImageCodecsLibraryWhatItLinksOrLibcurl) {
    const std::vector<std::string> programs = packaged_programs();
    ASSERT_FALSE(programs.empty());
    testing::TemporaryDirectory work;
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        fs::path path;
        for (const auto& folder : fs::directory_iterator(testing::build_tree_path("src"))) {
            if (fs::is_regular_file(folder.path() / program)) path = folder.path() / program;
        }
        ASSERT_FALSE(path.empty()) << "not built";
        testing::ProgramRun ldd({"/usr/bin/ldd", path.string()}, work.path().string());
        ASSERT_EQ(ldd.wait_for_exit(60), 0) << ldd.error_output();
        const std::string libraries = lower_case(ldd.output());
        EXPECT_NE(libraries.find("libopencv_core"), std::string::npos) << libraries;
        for (const char* unwanted : kUnwanted) {
            EXPECT_EQ(libraries.find(unwanted), std::string::npos) << unwanted << " in:\n" << libraries;
        }
    }
}

}  // namespace
}  // namespace tenvik
