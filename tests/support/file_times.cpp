/*
 * Zeroes a file's content while its size and modification time stay the same.
 */
#include "support/file_times.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tenvik::testing {

void spoil_keeping_identity(const std::string& path) {
    std::int64_t modified = modification_time(path);
    std::string zeros(std::filesystem::file_size(path), '\0');
    {
        // Opening with in and out does not truncate. The block closes the file before its time is
        // restored.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        if (!file) throw std::runtime_error("cannot overwrite " + path);
    }
    set_modification_time(path, modified);
}

}  // namespace tenvik::testing
