#include "common/json_file.h"

#include <stdexcept>

#include "common/file_read.h"

namespace tenvik {

Json read_json_file(const std::string& path) {
    WholeFile file = read_whole_file(path);
    switch (file.failure) {
        case WholeFile::Failure::none: break;
        case WholeFile::Failure::is_folder: throw std::runtime_error("无法读取 " + path + ": 这是一个文件夹，不是文件");
        case WholeFile::Failure::cannot_open: throw std::runtime_error("无法打开文件 " + path + ": " + file.reason);
        case WholeFile::Failure::cannot_read: throw std::runtime_error("无法读取文件: " + path);
    }
    try {
        return Json::parse(file.bytes);
    } catch (const Json::parse_error& error) {
        throw std::runtime_error("文件不是有效的JSON（第" + std::to_string(error.byte) + "个字节附近）: " + path);
    }
}

}  // namespace tenvik
