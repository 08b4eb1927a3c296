#include "screen/frame_cache.h"

#include <algorithm>
#include <cctype>
#include <list>
#include <mutex>
#include <string_view>

#include "common/file_read.h"
#include "common/file_write.h"
#include "platform/file_identity.h"
#include "screen/image_codec.h"

namespace tenvik {

namespace {

// The screenshot and the latest marked copy, with room for one more.
constexpr std::size_t kKeptImages = 3;

struct KeptImage {
    std::string path;
    FileIdentity identity;
    cv::Mat image;
};

std::mutex cache_mutex;
std::list<KeptImage> kept;  // the most recently used first

// Only what a colour decode gives back unchanged: 8-bit BGR in a PNG file.
bool decodes_to_itself(const std::string& path, const cv::Mat& image) {
    if (image.type() != CV_8UC3 || path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png";
}

void forget_locked(const std::string& path) {
    kept.remove_if([&](const KeptImage& entry) { return entry.path == path; });
}

void keep(const std::string& path, const FileIdentity& identity, const cv::Mat& image) {
    std::lock_guard lock(cache_mutex);
    forget_locked(path);
    kept.push_front({path, identity, image});
    if (kept.size() > kKeptImages) kept.pop_back();
}

void forget(const std::string& path) {
    std::lock_guard lock(cache_mutex);
    forget_locked(path);
}

// The kept image when the file at path is still the one written; empty otherwise.
cv::Mat kept_image(const std::string& path) {
    std::optional<FileIdentity> identity = file_identity(path);
    std::lock_guard lock(cache_mutex);
    auto entry = std::find_if(kept.begin(), kept.end(), [&](const KeptImage& e) { return e.path == path; });
    if (entry == kept.end()) return {};
    if (!identity || *identity != entry->identity) {
        kept.erase(entry);
        return {};
    }
    kept.splice(kept.begin(), kept, entry);
    return entry->image;
}

}  // namespace

bool write_image(const std::string& path, const cv::Mat& image, const std::vector<int>& parameters) {
    // Whatever happens, an image kept for the file before is no longer its content.
    forget(path);
    // Encoded first and written by our own code, so that a failed write is
    // told with the file and the system's reason.
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('/');
    std::string extension = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
    std::optional<std::vector<unsigned char>> encoded = encode_image(extension, image, parameters);
    if (!encoded) return false;
    write_whole_file(path, std::string_view(reinterpret_cast<const char*>(encoded->data()), encoded->size()));
    if (decodes_to_itself(path, image)) {
        if (std::optional<FileIdentity> identity = file_identity(path)) keep(path, *identity, image);
    }
    return true;
}

cv::Mat read_image(const std::string& path) {
    cv::Mat image = kept_image(path);
    if (!image.empty()) return image;
    WholeFile file = read_whole_file(path);
    if (file.failure != WholeFile::Failure::none) return {};
    const std::string& bytes = file.bytes;
    return decode_image({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

std::optional<cv::Size> image_size(const std::string& path) {
    cv::Mat image = read_image(path);
    if (image.empty()) return std::nullopt;
    return image.size();
}

}  // namespace tenvik
