/*
 * Writes and reads 8-bit RGB PNG files through libpng, converting from and to 0x00RRGGBB pixels.
 * writePng opens partialPath(path), lets writePngTo encode into that open file, closes it, and
 * renames it to path only if every step succeeded; on any failure it removes the partial file.
 * readPng has libpng expand palette and grey images to RGB and 16-bit samples to 8, then packs the
 * first three channels of each pixel, so any alpha channel is skipped. libpng reports its errors
 * by longjmp to the setjmp points, which free the libpng structures and return through fail.
 */
#include "pngfile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Lets the unique_ptr in readPng close the file on every return, including the return after a
// libpng error jump.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Stores the message only when the caller passed a destination, and always returns false so
// callers can return its result directly.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

namespace {

// The PNG itself, into `file`; messages name `path`, the file's final name.
bool writePngTo(std::FILE* file, const std::string& path, const uint32_t* pixels, int width,
                int height, int stride, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failed png_create_write_struct leaves png null and so info null, so this one check covers
    // both allocation failures.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return fail(error, path + ": out of memory");
    }
    // The row is sized before setjmp, so the error path reached by longjmp finds it already built
    // and it is destroyed normally when the function returns.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // libpng jumps back here on any error during the writes below; both structures are freed
    // before the failure is reported.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return fail(error, path + ": write failed");
    }
    png_init_io(png, file);
    // 8 bits per channel, RGB and no interlacing, so each png_write_row call takes exactly one row
    // of width * 3 bytes.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // stride counts pixels, not bytes, and may exceed width when the picture is part of a
        // wider buffer; the casts keep the offset in size_t for large pictures.
        const uint32_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x) {
            // Example: 0x00123456 gives the bytes 0x12, 0x34, 0x56; the top byte is ignored.
            row[x * 3 + 0] = static_cast<uint8_t>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
              std::string* error) {
    const std::string partial = partialPath(path);
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return fail(error, path + ": " + std::strerror(errno));
    bool ok = writePngTo(file, path, pixels, width, height, stride, error);
    // errno is read at once, before later calls can overwrite it; a failing fclose can mean
    // buffered bytes never reached the file.
    const int closeErrno = std::fclose(file) == 0 ? 0 : errno;
    if (ok && closeErrno != 0) ok = fail(error, path + ": " + std::strerror(closeErrno));
    if (ok && std::rename(partial.c_str(), path.c_str()) != 0) ok = fail(error, path + ": " + std::strerror(errno));
    // Any failure, whether in opening, writing, closing or renaming, leaves no partial file
    // behind.
    if (!ok) std::remove(partial.c_str());
    return ok;
}

std::string partialPath(const std::string& path) { return path + ".partial"; }

bool readPng(const std::string& path, PngImage* image, std::string* error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail(error, path + ": " + std::strerror(errno));
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail(error, path + ": out of memory");
    }
    std::vector<uint8_t> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail(error, path + ": not a readable PNG");
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // These transformations must be set before png_read_update_info, so that the row size and
    // channel count read below describe the converted rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    // After the transformations this is 3, or 4 when the file has alpha; it sets the step between
    // pixels in the row.
    const int channels = png_get_channels(png, info);
    row.resize(png_get_rowbytes(png, info));
    image->width = width;
    image->height = height;
    image->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &row[static_cast<size_t>(x) * static_cast<size_t>(channels)];
            image->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
