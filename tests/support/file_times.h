#pragma once

#include <cstdint>
#include <string>

namespace tenvik::testing {

// A file's modification time in nanoseconds since 1970, as finely as the
// system keeps it (100 ns on Windows), to read and put back exactly, which
// std::filesystem does to the second only on some systems. Throws on failure.
std::int64_t modification_time(const std::string& path);
void set_modification_time(const std::string& path, std::int64_t nanoseconds);

// Overwrites every byte of the file with zero in place and puts its
// modification time back: a change by another program that leaves the
// file's identity (volume, number, size, time) as it was.
void spoil_keeping_identity(const std::string& path);

}  // namespace tenvik::testing
