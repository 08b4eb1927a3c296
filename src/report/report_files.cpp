#include "report/report_files.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "common/paths.h"

namespace tenvik {

namespace fs = std::filesystem;

void replace_file_atomically(const std::string& target, const std::function<void(const std::string&)>& write) {
    std::string temporary = target + ".tmp";
    try {
        write(temporary);
        // A rename is all a killed run needs; syncing to disk as well cost the
        // run's thread about 20 ms a step here (bench_run_report).
        fs::rename(native_path(temporary), native_path(target));
    } catch (...) {
        std::error_code ignored;  // the failure that matters is on its way
        fs::remove(native_path(temporary), ignored);
        throw;
    }
}

void write_text_file_atomically(const std::string& target, const std::string& text) {
    replace_file_atomically(target, [&](const std::string& temporary) {
        std::ofstream file(native_path(temporary), std::ios::binary | std::ios::trunc);
        if (!file) throw std::runtime_error("无法创建文件: " + temporary);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file) throw std::runtime_error("无法写入文件: " + temporary);
    });
}

void copy_file_atomically(const std::string& source, const std::string& target) {
    replace_file_atomically(target, [&](const std::string& temporary) {
        fs::copy_file(native_path(source), native_path(temporary), fs::copy_options::overwrite_existing);
    });
}

bool is_complete_png(const std::string& path) {
    constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    // An empty IEND chunk: length 0, type, and its fixed CRC.
    constexpr std::string_view kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    std::ifstream file(native_path(path), std::ios::binary);
    if (!file) return false;
    std::array<char, 8> head{};
    if (!file.read(head.data(), head.size()) || std::string_view(head.data(), head.size()) != kSignature) return false;
    std::array<char, 12> tail{};
    if (!file.seekg(-static_cast<std::streamoff>(tail.size()), std::ios::end)) return false;
    if (!file.read(tail.data(), tail.size())) return false;
    return std::string_view(tail.data(), tail.size()) == kEnd;
}

}  // namespace tenvik
