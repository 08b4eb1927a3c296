#include "common/json_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "common/paths.h"

namespace tenvik {

Json read_json_file(const std::string& path) {
    // A folder opens like an empty file on some systems and would pass for bad JSON.
    std::error_code error;
    if (std::filesystem::is_directory(native_path(path), error)) {
        throw std::runtime_error("无法读取 " + path + ": 这是一个文件夹，不是文件");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("无法打开文件 " + path + ": " + std::strerror(errno));
    std::stringstream content;
    content << file.rdbuf();
    if (file.bad()) throw std::runtime_error("无法读取文件: " + path);
    try {
        return Json::parse(content.str());
    } catch (const Json::parse_error& error) {
        throw std::runtime_error("文件不是有效的JSON（第" + std::to_string(error.byte) + "个字节附近）: " + path);
    }
}

}  // namespace tenvik
