/*
 * Finds files in the source and build trees from the folders named by two environment variables.
 * The text functions do the lookup, and the path functions convert their result.
 */
#include "support/tree_paths.h"

#include <stdexcept>

#include "common/paths.h"
#include "support/environment_variable.h"

namespace tenvik::testing {

namespace {

// An empty relative path means the folder itself, returned without joining. The variable is read
// anew at each call.
std::string tree_file(const char* variable, const std::string& relative) {
    std::optional<std::string> folder = environment_variable(variable);
    if (!folder) throw std::runtime_error(std::string("run through ctest, which sets ") + variable);
    return relative.empty() ? *folder : path_join({*folder, relative});
}

}  // namespace

std::string source_tree_file(const std::string& relative) { return tree_file("TENVIK_SOURCE_DIR", relative); }

std::string build_tree_file(const std::string& relative) { return tree_file("TENVIK_BINARY_DIR", relative); }

std::filesystem::path source_tree_path(const std::string& relative) { return native_path(source_tree_file(relative)); }

std::filesystem::path build_tree_path(const std::string& relative) { return native_path(build_tree_file(relative)); }

// "agent/x" becomes "src/agent/x" under the build folder; no program suffix is added.
std::string built_program(const std::string& relative) { return build_tree_file("src/" + relative); }

}  // namespace tenvik::testing
