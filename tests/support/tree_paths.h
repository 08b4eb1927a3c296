#pragma once

#include <filesystem>
#include <string>

namespace tenvik::testing {

// Files of the source and build trees, right whatever the clone's folder is
// called: the folders ctest passes in TENVIK_SOURCE_DIR and TENVIK_BINARY_DIR
// are read as UTF-8 and made paths through the product's own helper (a path
// made from a plain string is read in the C library's code page on Windows).
// Throws when the variable is missing, i.e. outside ctest.
std::filesystem::path source_tree_path(const std::string& relative);
std::filesystem::path build_tree_path(const std::string& relative);

// The same as UTF-8 text, for what takes a text (programs to start, the
// product's own functions).
std::string source_tree_file(const std::string& relative);
std::string build_tree_file(const std::string& relative);

// The path of a program built from src/ (e.g. "agent/vl_model_test_doubao2").
std::string built_program(const std::string& relative);

}  // namespace tenvik::testing
