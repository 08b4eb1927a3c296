// ctest-labels: unit
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <png.h>
#include <string>
#include <vector>

#include "screen/frame_cache.h"
#include "screen/image_codec.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

using Bytes = std::vector<unsigned char>;

// The tests pass one parameter list to both encoders, so the two identifiers must be the same
// number.
static_assert(kPngCompressionParameter == cv::IMWRITE_PNG_COMPRESSION);

cv::Mat noise(int width, int height, int type, int seed) {
    cv::Mat image(height, width, type);
    cv::RNG random(seed);
    // The upper bound is exclusive: 65536 covers the full 16-bit range and 256 the 8-bit one.
    // Floating point images also get values below 256.
    random.fill(image, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256));
    return image;
}

// A screen-like picture: flat areas, a shape and text, where the encoders' filters and run lengths matter.
cv::Mat screen_like(int width, int height) {
    cv::Mat image(height, width, CV_8UC3, cv::Scalar(240, 240, 240));
    cv::rectangle(image, {width / 8, height / 8, width / 2, height / 3}, cv::Scalar(200, 120, 30), -1);
    cv::putText(image, "Tenvik 123", {5, height - 8}, cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(0, 0, 255), 1);
    return image;
}

// Three equal channels in a colour image: an encoder that stored it as grey would produce
// different bytes.
cv::Mat grey_looking(int width, int height) {
    cv::Mat grey = noise(width, height, CV_8UC1, 7);
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

// cv::norm raises an error when sizes or types differ, so those are checked first. Empty images
// compare equal, which is why the reading tests first assert that the expected image is not empty.
bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

// Built from iterators, so zero bytes inside the image data do not end the string.
void write_bytes(const std::string& path, const Bytes& bytes) {
    testing::write_file(path, std::string(bytes.begin(), bytes.end()));
}

// Runs each image through cv::imencode and encode_image with the same extension and parameters and
// demands identical bytes, not merely identical pixels.
TEST(ImageCodec, EncodesTheBytesOpenCVEncodes) {
    struct Image {
        const char* name;
        cv::Mat image;
    };
    // The region shares its parent's memory, so its rows are not contiguous: an encoder must step
    // by the row stride, not by width times channels. The 16-bit and floating point images have
    // depths that not every format can store, and ours must convert them as OpenCV does.
    const Image images[] = {
        {"1x1", noise(1, 1, CV_8UC3, 1)},
        {"odd size", noise(7, 3, CV_8UC3, 2)},
        {"screen", screen_like(320, 200)},
        {"grey-looking colour", grey_looking(33, 17)},
        {"one channel", noise(31, 9, CV_8UC1, 3)},
        {"with alpha", noise(12, 11, CV_8UC4, 4)},
        {"16 bits", noise(9, 5, CV_16UC3, 5)},
        {"a region of a larger image", screen_like(100, 60)(cv::Rect(3, 5, 41, 23))},
        {"floating point", noise(6, 4, CV_32FC3, 6)},
    };
    // Level 42 lies outside zlib's 0 to 9, so both encoders must treat an out-of-range level
    // alike. The JPEG runs receive these PNG parameters too.
    const std::vector<int> parameter_lists[] = {{}, {cv::IMWRITE_PNG_COMPRESSION, 1}, {cv::IMWRITE_PNG_COMPRESSION, 0},
                                                {cv::IMWRITE_PNG_COMPRESSION, 9}, {cv::IMWRITE_PNG_COMPRESSION, 42}};
    for (const char* extension : {".png", ".PNG", ".jpg", ".jpeg", ".JPE"}) {
        // The Windows build's OpenCV writes PNG only, and so does ours there, without libjpeg.
        if (!cv::haveImageWriter(extension)) continue;
        for (const Image& image : images) {
            for (const std::vector<int>& parameters : parameter_lists) {
                // Parameters come as pairs of identifier and value, so index 1 is the level; the
                // empty list has none and must not be indexed.
                SCOPED_TRACE(std::string(extension) + " " + image.name + " " + std::to_string(parameters.size()) +
                             (parameters.empty() ? "" : " level " + std::to_string(parameters[1])));
                Bytes expected;
                ASSERT_TRUE(cv::imencode(extension, image.image, expected, parameters));
                std::optional<Bytes> ours = encode_image(extension, image.image, parameters);
                ASSERT_TRUE(ours);
                EXPECT_TRUE(*ours == expected) << ours->size() << " bytes against " << expected.size();
            }
        }
    }
}

TEST(ImageCodec, WhatNoEncoderServesIsAnError) {
    const cv::Mat image = noise(4, 4, CV_8UC3, 1);
    // The extension needs its leading dot and must match as a whole: "png" and ".png.bak" are both
    // refused.
    for (const char* extension : {"", ".", ".bmp", ".xyz", ".png.bak", "png"}) {
        EXPECT_THROW(encode_image(extension, image), std::runtime_error) << extension;
    }
    EXPECT_THROW(encode_image(".png", cv::Mat()), std::runtime_error);
    // Two channels match none of the one, three or four channel layouts encoded above.
    EXPECT_THROW(encode_image(".png", cv::Mat(2, 2, CV_8UC2, cv::Scalar::all(0))), std::runtime_error);
}

// PNG files of every colour type, written with libpng itself.
struct PngKind {
    const char* name;
    int colour_type;
    int bit_depth;
    bool interlaced = false;
    // Adds a tRNS chunk: a list of alphas for a palette, otherwise a single colour that counts as
    // transparent.
    bool transparency = false;
    // A raw TIFF block as make_exif builds it; when empty, no eXIf chunk is written.
    Bytes exif = {};
};

// Called by libpng for each piece of output; the pointer it fetches is the buffer handed to
// png_set_write_fn, so the file grows in memory.
void append_png_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + size);
}

// Uses noise directly as packed row data, so any colour type and depth can be filled the same way.
// The same seed gives the same file, and an empty result means that libpng failed.
Bytes make_png(const PngKind& kind, int width, int height, int seed) {
    // Grey and palette images both fall through to one sample per pixel.
    const int channels = kind.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : kind.colour_type == PNG_COLOR_TYPE_RGB      ? 3
                         : kind.colour_type == PNG_COLOR_TYPE_RGBA     ? 4
                                                                       : 1;
    // Rows are packed and rounded up to whole bytes: 13 pixels of 1 bit take (13 + 7) / 8 = 2
    // bytes, and 13 RGBA pixels of 16 bits take 104.
    const std::size_t row_size = (static_cast<std::size_t>(width) * channels * kind.bit_depth + 7) / 8;
    cv::Mat samples = noise(static_cast<int>(row_size), height, CV_8UC1, seed);
    cv::Mat palette = noise(256, 1, CV_8UC3, seed + 1);
    std::vector<png_bytep> rows;
    // These pointers lead into samples, which must stay alive until the image is written.
    for (int y = 0; y < height; ++y) rows.push_back(samples.ptr(y));
    png_color_16 transparent{};
    transparent.gray = transparent.red = transparent.green = transparent.blue = samples.at<unsigned char>(0, 0);
    // Shorter than the four-entry palette it is used with; PNG treats entries without an alpha as
    // opaque.
    std::vector<png_byte> alphas = {0, 128, 255};
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a nonzero value. The containers are all
    // built above, so such a jump skips none of their destructors.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng failed to write " << kind.name;
        return {};
    }
    png_set_write_fn(png, &bytes, append_png_bytes, nullptr);
    png_set_IHDR(png, info, width, height, kind.bit_depth, kind.colour_type,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
        // A palette of 2 to the power of the bit depth has an entry for every index the random
        // samples can hold: 4 for 2 bits, 256 for 8.
        png_set_PLTE(png, info, reinterpret_cast<png_colorp>(palette.data), 1 << kind.bit_depth);
    }
    if (kind.transparency) {
        if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        } else {
            png_set_tRNS(png, info, nullptr, 0, &transparent);
        }
    }
    if (!kind.exif.empty()) png_set_eXIf_1(png, info, static_cast<png_uint_32>(kind.exif.size()), const_cast<png_bytep>(kind.exif.data()));
    // Writes the header and the chunks set so far, so palette, transparency and EXIF have to be
    // set before it.
    png_write_info(png, info);
    // Takes the full rows even for an interlaced image; libpng itself makes the Adam7 passes over
    // them.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// A TIFF structure with one directory, as EXIF blocks hold it.
struct ExifEntry {
    // The fields follow the order of a 12-byte TIFF directory entry: two bytes, two, four and
    // four.
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;  // a short value sits in the field's first two bytes
};

Bytes make_exif(bool little_endian, const std::vector<ExifEntry>& entries) {
    Bytes bytes;
    // Appends the lowest size bytes in the chosen order: 0x0112 in two bytes becomes 12 01 in
    // little-endian and 01 12 in big-endian.
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            int shift = 8 * (little_endian ? i : size - 1 - i);
            bytes.push_back(static_cast<unsigned char>(value >> shift));
        }
    };
    bytes.push_back(little_endian ? 'I' : 'M');
    bytes.push_back(little_endian ? 'I' : 'M');
    put(0x2A, 2);
    // The offset of the directory, which follows directly after this 8-byte header of 2 + 2 + 4
    // bytes.
    put(8, 4);
    put(static_cast<std::uint32_t>(entries.size()), 2);
    for (const ExifEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(entry.count, 4);
        // A short fills the first half of the value field and zeros the rest. Written as four
        // big-endian bytes, 6 would end up in the last one and read as 0.
        if (entry.type == 3) {
            put(entry.value, 2);
            put(0, 2);
        } else {
            put(entry.value, 4);
        }
    }
    put(0, 4);  // no further directory
    return bytes;
}

ExifEntry orientation(std::uint32_t value) { return {0x0112, 3, 1, value}; }

// A JPEG with an APP1 segment carrying the payload right after its start marker.
Bytes with_app1(const Bytes& jpeg, const std::string& header, const Bytes& payload) {
    // A JPEG segment's length counts its own two bytes but not the marker. With the 6-byte EXIF
    // header and a block of one entry, 8 + 2 + 12 + 4 = 26 bytes, it is 34, stored high byte first
    // as 00 22.
    const std::size_t length = 2 + header.size() + payload.size();
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += header;
    segment.append(payload.begin(), payload.end());
    Bytes bytes = jpeg;
    // Skips the two bytes of the start marker, which must remain first in the file.
    bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
    return bytes;
}

TEST(ImageCodec, ReadsEveryKindOfPngAsOpenCVReadsIt) {
    // Orientation 6 is a quarter turn, so the 13x7 image must come back as 7x13; the size check in
    // same_pixels catches a reader that ignores it.
    const Bytes rotated = make_exif(true, {orientation(6)});
    const PngKind kinds[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8},
        {"grey, 1 bit", PNG_COLOR_TYPE_GRAY, 1},
        {"grey, 4 bits, transparent colour", PNG_COLOR_TYPE_GRAY, 4, false, true},
        {"grey, 16 bits", PNG_COLOR_TYPE_GRAY, 16},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey with alpha, 16 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette, 2 bits, transparency", PNG_COLOR_TYPE_PALETTE, 2, false, true},
        {"colour", PNG_COLOR_TYPE_RGB, 8},
        {"colour, transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"colour, 16 bits", PNG_COLOR_TYPE_RGB, 16},
        {"colour with alpha", PNG_COLOR_TYPE_RGBA, 8},
        {"colour with alpha, 16 bits, interlaced", PNG_COLOR_TYPE_RGBA, 16, true},
        {"colour, interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        {"colour, turned by EXIF", PNG_COLOR_TYPE_RGB, 8, false, false, rotated},
        {"palette, mirrored by big-endian EXIF", PNG_COLOR_TYPE_PALETTE, 8, false, false,
         make_exif(false, {orientation(2)})},
    };
    testing::TemporaryDirectory directory;
    int seed = 10;
    for (const PngKind& kind : kinds) {
        for (cv::Size size : {cv::Size(1, 1), cv::Size(13, 7)}) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            std::string path = directory.file("kind" + std::to_string(seed) + ".png");
            // The seed rises with each image, giving it its own noise and the next file its own
            // name. The bytes are written without write_image, so no image is kept from a write.
            write_bytes(path, make_png(kind, size.width, size.height, ++seed));
            cv::Mat expected = cv::imread(path, cv::IMREAD_COLOR);
            // Without this, two failed reads would compare equal and the case would pass.
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(same_pixels(read_image(path), expected));
        }
    }
}

TEST(ImageCodec, ReadsJpegAndItsExifOrientationAsOpenCVDoes) {
    if (!cv::haveImageWriter(".jpg")) GTEST_SKIP() << "this build's OpenCV has no JPEG";
    Bytes colour;
    Bytes grey;
    ASSERT_TRUE(cv::imencode(".jpg", screen_like(40, 24), colour));
    ASSERT_TRUE(cv::imencode(".jpg", noise(21, 10, CV_8UC1, 3), grey));
    // Type 5 is a rational, whose eight bytes do not fit the value field, so the field holds an
    // offset to them instead.
    const ExifEntry bad_resolution = {0x011A, 5, 1, 0xFFFF};  // its value lies outside the block
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The malformed entry stands once before and once after the orientation, because a reader that
    // gives up at it would have seen the orientation in only one of the two. The EXIF header is
    // built with an explicit length, since its two zero bytes would otherwise be lost.
    std::vector<Case> cases = {
        {"colour", colour},
        {"grey", grey},
        {"not EXIF in APP1", with_app1(colour, "http://ns.adobe.com/xap/1.0/", Bytes(40, 'x'))},
        {"big-endian orientation", with_app1(colour, std::string("Exif\0\0", 6), make_exif(false, {orientation(6)}))},
        {"malformed entry before the orientation",
         with_app1(colour, std::string("Exif\0\0", 6), make_exif(true, {bad_resolution, orientation(6)}))},
        {"malformed entry after the orientation",
         with_app1(colour, std::string("Exif\0\0", 6), make_exif(true, {orientation(6), bad_resolution}))},
        {"unknown orientation", with_app1(colour, std::string("Exif\0\0", 6), make_exif(true, {orientation(9)}))},
    };
    // Covers the eight orientations EXIF defines, mirrored and turned, for colour and for grey;
    // the value 9 above lies just outside them.
    for (std::uint32_t value = 1; value <= 8; ++value) {
        cases.push_back({"orientation", with_app1(colour, std::string("Exif\0\0", 6), make_exif(true, {orientation(value)}))});
        cases.push_back({"grey, orientation", with_app1(grey, std::string("Exif\0\0", 6), make_exif(true, {orientation(value)}))});
    }
    testing::TemporaryDirectory directory;
    const std::string path = directory.file("photo.jpg");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].name) + " (case " + std::to_string(i) + ")");
        // The cases share one path, so read_image must also notice that the file has changed since
        // the previous case.
        write_bytes(path, cases[i].bytes);
        cv::Mat expected = cv::imread(path, cv::IMREAD_COLOR);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(same_pixels(read_image(path), expected));
    }
}

TEST(ImageCodec, WhatOpenCVCannotReadIsNotRead) {
    Bytes png;
    ASSERT_TRUE(cv::imencode(".png", screen_like(30, 20), png));
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The signature alone is recognisable as PNG but has no header. The half file has a valid
    // header and some pixels, so the decoder fails midway and must not return a partly filled
    // image.
    const Case cases[] = {
        {"empty", {}},
        {"not an image", Bytes(100, 'x')},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
        {"PNG cut in its pixels", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
    };
    testing::TemporaryDirectory directory;
    const std::string path = directory.file("broken.png");
    for (const Case& c : cases) {
        write_bytes(path, c.bytes);
        // Confirms that OpenCV rejects the bytes too, so the expectations below rest on its
        // behaviour.
        ASSERT_TRUE(cv::imread(path, cv::IMREAD_COLOR).empty()) << c.name;
        EXPECT_TRUE(read_image(path).empty()) << c.name;
        EXPECT_TRUE(decode_image(c.bytes).empty()) << c.name;
    }
    EXPECT_TRUE(read_image(directory.file("missing.png")).empty());
    // A directory exists but holds no image data, so it must give an empty image just as a missing
    // file does.
    EXPECT_TRUE(read_image(directory.path().string()).empty());
}

}  // namespace
}  // namespace tenvik
