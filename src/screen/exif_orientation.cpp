#include "screen/exif_orientation.h"

#include <cstdint>

namespace tenvik {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::size_t kEntrySize = 12;

struct MalformedExif {};

// Reads the TIFF structure with the bounds OpenCV checks; a read out of bounds
// throws MalformedExif.
class ExifBytes {
public:
    explicit ExifBytes(std::span<const unsigned char> bytes)
        : bytes_(bytes), little_endian_(bytes.size() > 1 && bytes[0] == 'I' && bytes[1] == 'I') {}

    std::uint16_t u16(std::size_t offset) const {
        if (offset + 1 >= bytes_.size()) throw MalformedExif();
        if (little_endian_) return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
        return static_cast<std::uint16_t>(bytes_[offset] << 8 | bytes_[offset + 1]);
    }

    std::uint32_t u32(std::size_t offset) const {
        if (offset + 3 >= bytes_.size()) throw MalformedExif();
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint32_t byte = bytes_[offset + (little_endian_ ? 3 - i : i)];
            value = value << 8 | byte;
        }
        return value;
    }

    // The reads OpenCV makes for an entry of a tag it knows, so that the same
    // entries are found malformed.
    void check_entry(std::uint16_t tag, std::size_t offset) const {
        switch (tag) {
        case 0x010E: case 0x010F: case 0x0110: case 0x0131: case 0x0132: case 0x8298: {  // texts
            std::size_t size = u32(offset + 4);
            std::size_t data_offset = size > 4 ? u32(offset + 8) : 8;
            if (data_offset > bytes_.size() || data_offset + size > bytes_.size()) throw MalformedExif();
            break;
        }
        case 0x0128: case 0x0213:  // short values
            u16(offset + 8);
            break;
        case 0x011A: case 0x011B: check_rationals(offset, 1); break;
        case 0x013E: check_rationals(offset, 2); break;
        case 0x0211: check_rationals(offset, 3); break;
        case 0x013F: case 0x0214: check_rationals(offset, 6); break;
        default: break;
        }
    }

private:
    void check_rationals(std::size_t offset, int count) const {
        std::uint32_t rational = u32(offset + 8);
        for (int i = 0; i < count; ++i, rational += 8) {
            u32(rational);
            u32(std::size_t{rational} + 4);
        }
    }

    std::span<const unsigned char> bytes_;
    bool little_endian_;
};

}  // namespace

int exif_orientation(std::span<const unsigned char> exif) {
    if (exif.empty()) return 0;
    ExifBytes bytes(exif);
    try {
        if (bytes.u16(2) != 0x2A) return 0;
        std::uint32_t offset = bytes.u32(4);
        std::size_t entries = bytes.u16(offset);
        offset += 2;
        for (std::size_t entry = 0; entry < entries; ++entry, offset += kEntrySize) {
            std::uint16_t tag = bytes.u16(offset);
            if (tag == kOrientationTag) return bytes.u16(std::size_t{offset} + 8);
            bytes.check_entry(tag, offset);
        }
    } catch (const MalformedExif&) {
        // As OpenCV does: the entries before the malformed one count, and the orientation was not among them.
    }
    return 0;
}

void apply_exif_orientation(int orientation, cv::Mat& image) {
    // Values 5 to 8 swap the axes first; the flip code per value is OpenCV's.
    if (orientation >= 5 && orientation <= 8) cv::transpose(image, image);
    switch (orientation) {
    case 2: case 6: cv::flip(image, image, 1); break;
    case 3: case 7: cv::flip(image, image, -1); break;
    case 4: case 8: cv::flip(image, image, 0); break;
    default: break;
    }
}

}  // namespace tenvik
