#include "common/json_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tenvik {

Json read_json_file(const std::string& path) {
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
