/*
 * Builds picture bytes in memory for the import tests, from a callback that gives the colour at
 * each (x, y). The PNG path lays out all rows first, because the palette must be complete before
 * libpng writes its header chunks; the JPEG path asks for one row at a time as the compressor
 * takes it. A PNG header without image data is put together by hand from big-endian words and a
 * CRC, and base64 text lets such bytes be embedded in an SVG.
 */
#include "image_fixtures.h"

// jpeglib.h uses size_t and FILE without including their headers.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace wpgtest {

namespace {

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passing null instead would make libpng fall back on its stdio flush, which treats the io pointer
// as a FILE.
void flushNothing(png_structp) {}

// Most significant byte first, as PNG stores its integers: 13 becomes 00 00 00 0D.
void put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

} // namespace

Bytes makePng(PngKind kind, int32_t width, int32_t height, const PixelAt& pixel, uint32_t pixelsPerMetre) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a picture it cannot write ends the test
    // program instead of returning half a file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::abort();
    }
    png_set_write_fn(png, &out, appendToVector, flushNothing);
    int colourType = PNG_COLOR_TYPE_RGB;
    int channels = 3;
    switch (kind) {
    case PngKind::Palette:
        colourType = PNG_COLOR_TYPE_PALETTE;
        channels = 1;
        break;
    case PngKind::Grey:
        colourType = PNG_COLOR_TYPE_GRAY;
        channels = 1;
        break;
    case PngKind::Rgb:
    case PngKind::InterlacedRgb: break;
    case PngKind::Rgba:
        colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        channels = 4;
        break;
    }
    png_set_IHDR(png, info, width, height, 8, colourType,
                 kind == PngKind::InterlacedRgb ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(static_cast<size_t>(width) * channels));
    std::vector<png_color> palette;
    std::map<uint32_t, uint8_t> indexOf;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const Rgba p = pixel(x, y);
            uint8_t* at = rows[y].data() + static_cast<size_t>(x) * channels;
            if (kind == PngKind::Palette) {
                // Alpha is left out of the key, so pixels that differ in alpha alone share an
                // entry. Indices are one byte, so the callback may give at most 256 distinct
                // colours.
                const uint32_t key = (uint32_t{p.r} << 16) | (uint32_t{p.g} << 8) | p.b;
                auto found = indexOf.find(key);
                if (found == indexOf.end()) {
                    found = indexOf.emplace(key, static_cast<uint8_t>(palette.size())).first;
                    palette.push_back(png_color{p.r, p.g, p.b});
                }
                at[0] = found->second;
            } else if (kind == PngKind::Grey) {
                at[0] = p.r;
            } else {
                at[0] = p.r;
                at[1] = p.g;
                at[2] = p.b;
                if (channels == 4) at[3] = p.a;
            }
        }
    if (kind == PngKind::Palette) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (pixelsPerMetre) png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes makeJpeg(int32_t width, int32_t height, const PixelAt& pixel, uint16_t dotsPerInch) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Picks its settings from in_color_space, so that comes first; it also resets the density, so
    // dotsPerInch is applied after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (dotsPerInch) {
        info.density_unit = 1;
        info.X_density = dotsPerInch;
        info.Y_density = dotsPerInch;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const auto y = static_cast<int32_t>(info.next_scanline);
        for (int32_t x = 0; x < width; ++x) {
            const Rgba p = pixel(x, y);
            row[x * 3] = p.r;
            row[x * 3 + 1] = p.g;
            row[x * 3 + 2] = p.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // buffer and size are final once jpeg_finish_compress has run. The library allocated the block
    // with malloc and destroying the compressor leaves it to the caller, hence free.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes pngHeaderOnly(uint32_t width, uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put32(out, 13);
    // The CRC covers the type and the 13 data bytes but not the length, so these 17 bytes are
    // gathered apart.
    Bytes chunk = {'I', 'H', 'D', 'R'};
    put32(chunk, width);
    put32(chunk, height);
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
    out.insert(out.end(), chunk.begin(), chunk.end());
    put32(out, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return out;
}

std::string base64(const Bytes& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Three bytes become four 6-bit digits: "Man" gives TWFu. Testing i + 2 rather than size - 2
    // keeps an empty input from wrapping below zero.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out.push_back(alphabet[(v >> s) & 63]);
    }
    // One byte left fills two digits, so "M" gives TQ==; two left fill three, so "Ma" gives TWE=.
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint32_t{bytes[i]} << 16;
        out += {alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
        out += {alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

} // namespace wpgtest
