// ctest-labels: unit posix
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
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
// program does not load it and the libraries it links. And OpenCV itself,
// linked statically: Debian renames its shared libraries with every release,
// and its core links LAPACK, BLAS and TBB (with gfortran), which the programs
// never use.
const char* const kUnwanted[] = {"gdal",  "hdf5",   "netcdf",  "poppler", "spatialite", "openexr",    "libilm",
                                 "imath", "libopencv", "libcurl", "lapack",  "blas",       "libgfortran", "libtbb"};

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

bool is_elf(const fs::path& path) {
    char magic[4] = {};
    std::ifstream(path, std::ios::binary).read(magic, sizeof magic);
    return std::string(magic, sizeof magic) == "\x7f" "ELF";
}

// The shared libraries a binary loads, as ldd lists them, in lower case.
std::string shared_libraries(const fs::path& binary, const testing::TemporaryDirectory& work) {
    testing::ProgramRun ldd({"/usr/bin/ldd", binary.string()}, work.path().string());
    EXPECT_EQ(ldd.wait_for_exit(60), 0) << ldd.error_output();
    return lower_case(ldd.output());
}

TEST(ProgramLibraries, NoProgramLinksOpenCvTheImageCodecsLibrariesOrLibcurl) {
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
        const std::string libraries = shared_libraries(path, work);
        EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;  // ldd did list libraries
        for (const char* unwanted : kUnwanted) {
            EXPECT_EQ(libraries.find(unwanted), std::string::npos) << unwanted << " in:\n" << libraries;
        }
    }
}

// Tests and benchmarks compare with OpenCV's own image codecs: these come from
// the programs' static OpenCV too, so that no binary holds two OpenCV cores
// (the static one and a shared one under a shared codecs library).
TEST(ProgramLibraries, NoTestOrBenchmarkLoadsASharedOpenCv) {
    testing::TemporaryDirectory work;
    int checked = 0;
    for (const char* folder : {"tests", "bench"}) {
        for (const auto& entry : fs::recursive_directory_iterator(testing::build_tree_path(folder))) {
            if (!entry.is_regular_file() || entry.path().extension() != "" ||
                (entry.status().permissions() & fs::perms::owner_exec) == fs::perms::none || !is_elf(entry.path()))
                continue;
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(shared_libraries(entry.path(), work).find("libopencv"), std::string::npos);
            ++checked;
        }
    }
    EXPECT_GT(checked, 10) << "too few test programs found";
}

}  // namespace
}  // namespace tenvik
