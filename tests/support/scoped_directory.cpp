/*
 * Gives tests folders and a working directory that are put back at scope end, and whole-file
 * reading and writing. Files are opened in binary mode, so line endings stay as given on every
 * platform.
 */
#include "support/scoped_directory.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tenvik::testing {

TemporaryDirectory::TemporaryDirectory() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The prefix, eight hex digits and the terminator take 21 of the 32 bytes.
        std::snprintf(name, sizeof name, "tenvik-test-%08x", static_cast<unsigned>(random()));
        std::filesystem::path candidate = std::filesystem::temp_directory_path() / name;
        // Only the call that creates it may take it.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

// A test may have taken the owner's rights from the folder, which would block its removal, so they
// are added back first. The error codes keep a failed cleanup from throwing out of a destructor.
TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// The old directory is remembered before the change; if the change throws, no destructor runs.
// Nested scopes must end in reverse order.
WorkingDirectory::WorkingDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
}

WorkingDirectory::~WorkingDirectory() { std::filesystem::current_path(previous_); }

void write_file(const std::filesystem::path& path, const std::string& content) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace tenvik::testing
