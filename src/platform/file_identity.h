#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tenvik {

// What tells one state of a file from another without reading it: the volume,
// the file's number on it, its size and its last modification time. Equal
// identities of a path mean that, as far as the file system can tell, the
// file was neither replaced nor written in between.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file_number = 0;
    std::uint64_t size = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at `path` (UTF-8); nullopt when there is
// none or it cannot be looked at.
std::optional<FileIdentity> file_identity(const std::string& path);

}  // namespace tenvik
