/*
 * Encodes and decodes JPEG in memory through libjpeg, one row at a time, swapping between its RGB
 * order and BGR. encode_jpeg and decode_jpeg own the structs and buffers; compress, read_header
 * and read_pixels make the libjpeg calls that may fail, each with its own setjmp, and report
 * failure by a return value or a flag. Decoding must go in order: header, size check, allocation,
 * pixels.
 */
#include "screen/jpeg/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

namespace tenvik {

namespace {

// libjpeg ends the process on an error unless told otherwise: here an error
// is a longjmp back to the function that called setjmp. Those functions hold
// no C++ object of their own, whose destructor the jump would skip.
struct JpegErrors {
    // Must stay the first member: jump_back casts libjpeg's pointer to it back to the whole
    // JpegErrors.
    jpeg_error_mgr manager;
    // Valid only while the function that called setjmp is still running, so each function that can
    // meet an error sets it anew.
    std::jmp_buf jump;
};

[[noreturn]] void jump_back(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Holds a pointer into itself (info.err), so it must not be copied or moved. The zeroed info lets
// the destructor run even if jpeg_create_compress was never reached.
struct Compression {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    Compression() {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jump_back;
    }
    ~Compression() {
        jpeg_destroy_compress(&info);
        // jpeg_mem_dest allocates the output with malloc, hence free and not delete.
        std::free(bytes);
    }
};

struct Decompression {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    Decompression() {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jump_back;
    }
    ~Decompression() { jpeg_destroy_decompress(&info); }
};

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kQuality = 95;
// The "Exif\0\0" header before the TIFF structure.
constexpr unsigned kExifHeaderSize = 6;

// The row in libjpeg's RGB order: 3 channels swapped, 4 with alpha dropped too.
void to_rgb(const unsigned char* bgr, int channels, int width, unsigned char* rgb) {
    for (int x = 0; x < width; ++x, bgr += channels, rgb += 3) {
        rgb[0] = bgr[2];
        rgb[1] = bgr[1];
        rgb[2] = bgr[0];
    }
}

void rgb_to_bgr(const unsigned char* rgb, int width, unsigned char* bgr) {
    for (int x = 0; x < width; ++x, rgb += 3, bgr += 3) {
        bgr[0] = rgb[2];
        bgr[1] = rgb[1];
        bgr[2] = rgb[0];
    }
}

// OpenCV's own conversion, which takes the values as Adobe's inverted CMYK.
void cmyk_to_bgr(const unsigned char* cmyk, int width, unsigned char* bgr) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        int k = cmyk[3];
        // Multiplied before the shift, so at most k is subtracted and the result stays within 0 to
        // 255. With k = 200, a cyan of 255 gives 200 and a cyan of 0 gives 200 - 199 = 1.
        bgr[2] = static_cast<unsigned char>(k - ((255 - cmyk[0]) * k >> 8));
        bgr[1] = static_cast<unsigned char>(k - ((255 - cmyk[1]) * k >> 8));
        bgr[0] = static_cast<unsigned char>(k - ((255 - cmyk[2]) * k >> 8));
    }
}

bool compress(Compression* compression, const cv::Mat* image, unsigned char* row_buffer) {
    jpeg_compress_struct* info = &compression->info;
    if (setjmp(compression->errors.jump)) return false;
    jpeg_create_compress(info);
    jpeg_mem_dest(info, &compression->bytes, &compression->size);
    info->image_width = static_cast<JDIMENSION>(image->cols);
    info->image_height = static_cast<JDIMENSION>(image->rows);
    const int channels = image->channels();
    info->input_components = channels > 1 ? 3 : 1;
    info->in_color_space = channels > 1 ? JCS_RGB : JCS_GRAYSCALE;
    // Reads in_color_space, so that is set before; the quality comes after, as the defaults would
    // overwrite its tables.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, kQuality, TRUE);
    jpeg_start_compress(info, TRUE);
    for (int y = 0; y < image->rows; ++y) {
        // The cast only suits libjpeg's signature, as the encoder does not write to the row. Grey
        // rows are passed straight from the image.
        JSAMPROW row = const_cast<JSAMPROW>(image->ptr(y));
        if (channels > 1) {
            to_rgb(row, channels, image->cols, row_buffer);
            row = row_buffer;
        }
        jpeg_write_scanlines(info, &row, 1);
    }
    // Flushes the last data and sets the final bytes and size, which encode_jpeg copies.
    jpeg_finish_compress(info);
    return true;
}

bool read_header(Decompression* decompression, const unsigned char* bytes, unsigned long size) {
    jpeg_decompress_struct* info = &decompression->info;
    if (setjmp(decompression->errors.jump)) return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, bytes, size);
    // Must precede jpeg_read_header, which otherwise skips the APP1 segments; 0xffff keeps them at
    // full length.
    jpeg_save_markers(info, kApp1, 0xffff);
    jpeg_read_header(info, TRUE);
    // Fills output_width and output_height without starting to decode, so that decode_jpeg can
    // check the size first.
    jpeg_calc_output_dimensions(info);
    return true;
}

// As OpenCV does, the pixels count as read once every row was, whatever the
// end of the stream holds.
void read_pixels(Decompression* decompression, cv::Mat* image, unsigned char* row_buffer, bool* rows_read) {
    jpeg_decompress_struct* info = &decompression->info;
    if (setjmp(decompression->errors.jump)) return;
    const bool cmyk = info->num_components == 4;
    // Takes effect only when set before jpeg_start_decompress.
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(info);
    JSAMPROW row = row_buffer;
    for (int y = 0; y < image->rows; ++y) {
        jpeg_read_scanlines(info, &row, 1);
        if (cmyk) {
            cmyk_to_bgr(row_buffer, image->cols, image->ptr(y));
        } else {
            rgb_to_bgr(row_buffer, image->cols, image->ptr(y));
        }
    }
    *rows_read = true;
    // An error here jumps back to the setjmp above and returns, but rows_read lives in the caller
    // and is already true, so the image is kept.
    jpeg_finish_decompress(info);
}

std::vector<unsigned char> exif_of(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        // The first APP1 segment decides: if it is too short the result is empty, and later ones
        // are not tried.
        if (marker->marker != kApp1) continue;
        if (marker->data_length <= kExifHeaderSize) return {};
        return {marker->data + kExifHeaderSize, marker->data + marker->data_length};
    }
    return {};
}

}  // namespace

std::optional<std::vector<unsigned char>> encode_jpeg(const cv::Mat& image) {
    Compression compression;
    std::vector<unsigned char> row_buffer(static_cast<std::size_t>(image.cols) * 3);
    if (!compress(&compression, &image, row_buffer.data())) return std::nullopt;
    return std::vector<unsigned char>(compression.bytes, compression.bytes + compression.size);
}

DecodedImage decode_jpeg(std::span<const unsigned char> bytes) {
    Decompression decompression;
    if (!read_header(&decompression, bytes.data(), static_cast<unsigned long>(bytes.size()))) return {};
    const jpeg_decompress_struct& info = decompression.info;
    require_readable_size(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    DecodedImage decoded;
    decoded.exif = exif_of(info);
    decoded.image.create(static_cast<int>(info.output_height), static_cast<int>(info.output_width), CV_8UC3);
    // Four bytes per pixel, enough for a CMYK row; an RGB row uses three of them.
    std::vector<unsigned char> row_buffer(static_cast<std::size_t>(info.output_width) * 4);
    bool rows_read = false;
    read_pixels(&decompression, &decoded.image, row_buffer.data(), &rows_read);
    if (!rows_read) return {};
    return decoded;
}

}  // namespace tenvik
