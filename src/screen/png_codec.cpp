/*
 * Encodes an OpenCV matrix to PNG bytes and decodes PNG bytes to a BGR matrix, both in memory
 * through libpng. The two public functions own the libpng structs, the row table and the buffers,
 * and lend raw pointers to helpers that hold the setjmp. A libpng error lands in the helper as
 * false, which becomes nullopt or an empty DecodedImage. Decoding takes two helper calls because
 * the matrix can be allocated only once the header has given its size.
 */
#include "screen/png_codec.h"

#include <bit>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <zlib.h>

namespace tenvik {

namespace {

// libpng reports an error by a longjmp back to the function that called
// setjmp: those functions below hold no C++ object of their own, whose
// destructor the jump would skip, and their callers own everything.

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Also runs on early returns: libpng ignores a struct pointer that is still null.
    ~WriteStructs() { png_destroy_write_struct(&png, &info); }
};

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop end = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, &info, &end); }
};

struct ByteSource {
    const unsigned char* data;
    std::size_t size;
    // Never passes size, so the subtraction in read_from_bytes cannot wrap.
    std::size_t position;
};

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    int bit_depth;
    int color_type;
};

void append_to_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + size);
}

// Given because libpng replaces a null flush callback with its stdio one, which would take the
// vector for a FILE.
void no_flush(png_structp) {}

void read_from_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* source = static_cast<ByteSource*>(png_get_io_ptr(png));
    // With 100 bytes and position 90, a request for 16 exceeds the 10 left, and png_error jumps
    // back to the helper's setjmp.
    if (size > source->size - source->position) png_error(png, "PNG input buffer is incomplete");
    std::memcpy(data, source->data + source->position, size);
    source->position += size;
}

// The pointers lead into the matrix's own pixels, so it must stay alive and keep its allocation
// while libpng uses them.
std::vector<png_bytep> row_pointers(const cv::Mat& image) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.rows));
    // libpng takes the rows as writable even where it only reads them.
    for (int y = 0; y < image.rows; ++y) rows[y] = const_cast<png_bytep>(image.ptr(y));
    return rows;
}

// A negative level asks for OpenCV's fast default.
bool write_png(png_structp png, png_infop info, const cv::Mat* image, int level, png_bytepp rows,
               std::vector<unsigned char>* bytes) {
    // A jump target is valid only while its function is running, so each helper sets its own
    // before any other libpng call.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, bytes, append_to_bytes, no_flush);
    if (level >= 0) {
        png_set_compression_level(png, level);
        png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    } else {
        // Sub stores each byte's difference from the pixel to its left, which turns flat areas
        // into runs of zeros that Z_RLE shortens.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_level(png, Z_BEST_SPEED);
        png_set_compression_strategy(png, Z_RLE);
    }
    const int channels = image->channels();
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->cols), static_cast<png_uint_32>(image->rows),
                 image->depth() == CV_8U ? 8 : 16,
                 channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    // PNG keeps the high byte of a 16-bit sample first. libpng ignores this request unless the
    // depth is 16, which it knows only after png_write_info.
    if (std::endian::native == std::endian::little) png_set_swap(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

bool read_header(png_structp png, png_infop info, ByteSource* source, PngHeader* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    // libpng keeps this pointer: read_pixels goes on reading where the header ended, so the source
    // must outlive both calls.
    png_set_read_fn(png, source, read_from_bytes);
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->width, &header->height, &header->bit_depth, &header->color_type, nullptr,
                 nullptr, nullptr);
    return true;
}

// Every kind of PNG becomes 8-bit BGR: 16 bits cut to 8, alpha and
// transparency dropped, palettes and grey levels expanded.
bool read_pixels(png_structp png, png_infop info, png_infop end, const PngHeader* header, png_bytepp rows,
                 png_bytep* exif, png_uint_32* exif_size) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Keeps the high byte only: 0x12FF becomes 0x12.
    if (header->bit_depth == 16) png_set_strip_16(png);
    // The rows have room for three bytes a pixel; an alpha channel, even one made from a palette's
    // transparency, would add a fourth.
    png_set_strip_alpha(png);
    if (header->color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Palette images carry the colour bit too, so they take the BGR branch.
    const bool colour = (header->color_type & PNG_COLOR_MASK_COLOR) != 0;
    // Scales to the full range: level 1 of a 2-bit image becomes 85.
    if (!colour && header->bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (colour) {
        png_set_bgr(png);
    } else {
        png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    // Transforms must be requested before this call, which fixes the row layout.
    png_read_update_info(png, info);
    png_read_image(png, rows);
    png_read_end(png, end);
    // The chunk may come before or after the pixels.
    if (png_get_valid(png, info, PNG_INFO_eXIf)) {
        png_get_eXIf_1(png, info, exif_size, exif);
    } else if (png_get_valid(png, end, PNG_INFO_eXIf)) {
        png_get_eXIf_1(png, end, exif_size, exif);
    }
    return true;
}

}  // namespace

std::optional<std::vector<unsigned char>> encode_png(const cv::Mat& image, std::optional<int> compression_level) {
    WriteStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!structs.png) return std::nullopt;
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info) return std::nullopt;
    std::vector<png_bytep> rows = row_pointers(image);
    std::vector<unsigned char> bytes;
    // -1 stands for no level, so a given 0 still reaches zlib as level 0.
    if (!write_png(structs.png, structs.info, &image, compression_level.value_or(-1), rows.data(), &bytes)) {
        return std::nullopt;
    }
    return bytes;
}

DecodedImage decode_png(std::span<const unsigned char> bytes) {
    ReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!structs.png) return {};
    structs.info = png_create_info_struct(structs.png);
    structs.end = png_create_info_struct(structs.png);
    if (!structs.info || !structs.end) return {};
    ByteSource source{bytes.data(), bytes.size(), 0};
    PngHeader header{};
    if (!read_header(structs.png, structs.info, &source, &header)) return {};
    // Comes before the allocation, whose size the header decides. libpng refuses dimensions above
    // 2^31 - 1, so the casts keep their values.
    require_readable_size(static_cast<int>(header.width), static_cast<int>(header.height));
    DecodedImage decoded;
    decoded.image.create(static_cast<int>(header.height), static_cast<int>(header.width), CV_8UC3);
    std::vector<png_bytep> rows = row_pointers(decoded.image);
    png_bytep exif = nullptr;
    png_uint_32 exif_size = 0;
    if (!read_pixels(structs.png, structs.info, structs.end, &header, rows.data(), &exif, &exif_size)) return {};
    // The EXIF bytes belong to the info structs, which are freed on return, so they are copied.
    if (exif && exif_size > 0) decoded.exif.assign(exif, exif + exif_size);
    return decoded;
}

}  // namespace tenvik
