/*
 * Assembles WPG1 and WPG2 files byte by byte for tests and puts them on disk in temporary
 * directories. ByteWriter appends little-endian values, the header and length functions encode the
 * pieces around a record, and the two builders append whole records to one growing buffer. Builder
 * methods return the builder, so calls chain, and records land in the order of the calls. Nothing
 * checks that order, which lets a test leave out or misplace a record. finish() on the WPG2
 * builder fills in the file length last, when the size is known.
 */
#include "support/wpg_builder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace wpgtest {

ByteWriter& ByteWriter::u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}
// Low byte first through shifts, so the output is the same whatever the byte order of the host.
ByteWriter& ByteWriter::u16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}
ByteWriter& ByteWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}
// `more` must not be this writer's own `bytes`: a vector cannot insert a range of itself.
ByteWriter& ByteWriter::raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}
ByteWriter& ByteWriter::raw(std::initializer_list<uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}
ByteWriter& ByteWriter::fill(size_t count, uint8_t value) {
    bytes.insert(bytes.end(), count, value);
    return *this;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 26 bytes in all. The zero word written after u32(3) lies at offset 20, where Wpg2Builder::finish
// puts the file length, so fields before it cannot change size without changing finish.
Bytes wpg2Header(uint32_t firstRecord) {
    ByteWriter w;
    w.raw({0xFF, 0x57, 0x50, 0x43}).u32(firstRecord).raw({0x01, 0x16, 0x02, 0x00});
    w.fill(4).u32(3).u32(0).u16(0);
    return w.bytes;
}

Bytes wpg2VarInt(int32_t value) {
    ByteWriter w;
    if (value >= 0 && value < 0xFF) return {static_cast<uint8_t>(value)};
    // 0xFF marks the longer forms, so 255 itself already needs three bytes: FF FF 00. The lower
    // bound is -32512 (0x8100) because words 0x8000 to 0x80FF, with 0x80 as their high byte,
    // announce the five-byte form.
    if (value >= -32512 && value <= 32767) {
        w.u8(0xFF).u16(static_cast<uint16_t>(value));
        return w.bytes;
    }
    if (value < 0 || value > 0xFFFFFF) throw std::invalid_argument("wpg2VarInt: out of range");
    return wpg2LongLength(static_cast<uint32_t>(value));
}

// The bytes are marker, bits 16 to 23, 0x80, then the low word: 40000 (0x9C40) becomes FF 00 80 40
// 9C. Bits above 23 are dropped, so a length must stay below 1 << 24.
Bytes wpg2LongLength(uint32_t length) {
    return {0xFF, static_cast<uint8_t>(length >> 16), 0x80, static_cast<uint8_t>(length),
            static_cast<uint8_t>(length >> 8)};
}

Wpg2Builder::Wpg2Builder(bool shortHeader) : shortHeader_(shortHeader) {
    if (shortHeader) {
        bytes_ = wpg2Header(16);
        // Cuts off everything after the first 16 bytes, the length field included, so the first
        // record starts at 16.
        bytes_.resize(16);
    } else {
        bytes_ = wpg2Header(26);
    }
}

// Uses the five-byte length even for empty data, so the data starts eight bytes into each record.
// The extension is one plain byte and should stay below 0xFF, the marker of the longer forms.
Wpg2Builder& Wpg2Builder::record(uint8_t type, const Bytes& data, uint8_t recordClass, uint8_t extension) {
    bytes_.push_back(recordClass);
    bytes_.push_back(type);
    bytes_.push_back(extension);
    Bytes length = wpg2LongLength(static_cast<uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), length.begin(), length.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

// Extension and length take the shortest form that holds them, so a small record has four bytes
// before its data. wpg2VarInt throws for values out of range; class and type are appended by then,
// so the builder should be dropped.
Wpg2Builder& Wpg2Builder::compactRecord(uint8_t type, const Bytes& data, uint8_t recordClass, int32_t extension) {
    bytes_.push_back(recordClass);
    bytes_.push_back(type);
    Bytes ext = wpg2VarInt(extension);
    Bytes length = wpg2VarInt(static_cast<int32_t>(data.size()));
    bytes_.insert(bytes_.end(), ext.begin(), ext.end());
    bytes_.insert(bytes_.end(), length.begin(), length.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

Wpg2Builder& Wpg2Builder::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Wpg2Builder& Wpg2Builder::startWpg(uint8_t precision, uint8_t extension, uint16_t unitsPerInch) {
    // Start WPG: horizontal and vertical unit, the precision byte, then
    // viewport and image box (4 x 16 bits each) and a zero word.
    ByteWriter w;
    w.u16(unitsPerInch).u16(unitsPerInch).u8(precision).fill(16).u16(0);
    return record(0x01, w.bytes, 0x03, extension);
}

Wpg2Builder& Wpg2Builder::startWpgWithViewport(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t extension,
                                               uint16_t unitsPerInch) {
    ByteWriter w;
    w.u16(unitsPerInch).u16(unitsPerInch).u8(0);
    // Viewport and image box get the same corners, keeping the data at the 23 bytes startWpg
    // writes.
    for (int box = 0; box < 2; ++box) w.i16(x0).i16(y0).i16(x1).i16(y1);
    w.u16(0);
    return record(0x01, w.bytes, 0x03, extension);
}

Wpg2Builder& Wpg2Builder::formSettings() {
    ByteWriter w;
    w.fill(16);
    return record(0x03, w.bytes, 0x03);
}

Wpg2Builder& Wpg2Builder::endWpg() { return record(0x02, {}, 0x04); }

Wpg2Builder& Wpg2Builder::penForeColor(uint8_t r, uint8_t g, uint8_t b) { return record(0x25, {r, g, b, 0}); }
Wpg2Builder& Wpg2Builder::penSize(int16_t width, int16_t height) {
    ByteWriter w;
    w.i16(width).i16(height);
    return record(0x2B, w.bytes);
}
// Unlike the pen and back colours, this one has a zero byte ahead of red.
Wpg2Builder& Wpg2Builder::brushForeColor(uint8_t r, uint8_t g, uint8_t b) { return record(0x31, {0, r, g, b, 0}); }
Wpg2Builder& Wpg2Builder::brushBackColor(uint8_t r, uint8_t g, uint8_t b) { return record(0x33, {r, g, b, 0}); }
Wpg2Builder& Wpg2Builder::brushPattern() { return record(0x35, {0, 0}); }

// Works on a copy, so the builder can take more records and finish again. A negative lengthField
// means the real size; 0 or more is written as given, even when wrong for the file.
Bytes Wpg2Builder::finish(int64_t lengthField) const {
    Bytes out = bytes_;
    // A short header has no length field; offset 20 would fall among its records.
    if (!shortHeader_) {
        const uint32_t length =
            lengthField >= 0 ? static_cast<uint32_t>(lengthField) : static_cast<uint32_t>(out.size());
        for (int i = 0; i < 4; ++i) out[20 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    return out;
}

Bytes wpg1Header() {
    ByteWriter w;
    w.raw({0xFF, 0x57, 0x50, 0x43}).u32(16).raw({0x01, 0x16, 0x01, 0x00}).fill(4);
    return w.bytes;
}

// Lengths up to 254 take one byte and up to 32767 three. Longer ones set bit 15 of the high word,
// which comes first: 65006 (0xFDEE) becomes FF 00 80 EE FD.
Bytes wpg1Length(uint32_t length) {
    ByteWriter w;
    if (length < 0xFF) return {static_cast<uint8_t>(length)};
    if (length < 0x8000) {
        w.u8(0xFF).u16(static_cast<uint16_t>(length));
        return w.bytes;
    }
    w.u8(0xFF).u16(static_cast<uint16_t>(0x8000 | (length >> 16))).u16(static_cast<uint16_t>(length));
    return w.bytes;
}

Wpg1Builder::Wpg1Builder() : bytes_(wpg1Header()) {}

Wpg1Builder& Wpg1Builder::record(uint8_t type, const Bytes& data) {
    bytes_.push_back(type);
    Bytes length = wpg1Length(static_cast<uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), length.begin(), length.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

Wpg1Builder& Wpg1Builder::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Wpg1Builder& Wpg1Builder::start(uint16_t width, uint16_t height) {
    ByteWriter w;
    w.u8(1).u8(0).u16(width).u16(height);
    return record(0x0F, w.bytes);
}

Wpg1Builder& Wpg1Builder::end() { return record(0x10, {}); }

Bytes wpg1BitmapOnly() {
    // A 4 x 1 picture at 8 bits: code 0x04 is followed by four literal pixels, 0 1 1 0. They index
    // the two colours of the 0x0E record, white and red.
    ByteWriter bitmap;
    bitmap.u16(4).u16(1).u16(8).u16(75).u16(75).raw({0x04, 0, 1, 1, 0});
    return Wpg1Builder()
        .start()
        .record(0x0E, {0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})
        .record(0x0B, bitmap.bytes)
        .end()
        .finish();
}

namespace {

std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wpgtest-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable buffer, and creates a directory no
    // other test run shares.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace

// path_ is built from dir_, so dir_ has to be declared first in the class. `name` should be a bare
// file name, as no subdirectories are made.
TempFile::TempFile(const Bytes& contents, const std::string& name) : dir_(makeTempDir()), path_(dir_ + "/" + name) {
    writeFileBytes(path_, contents);
}

TempFile::~TempFile() {
    std::error_code ec;
    // Removes the whole directory, with anything a test wrote beside the file. The error_code form
    // keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

TempDir::TempDir() : path_(makeTempDir()) {}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Directory order is unspecified, so the names are sorted for comparison. A directory that cannot
// be opened gives an empty list.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as empty, the same as an empty file.
Bytes readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, since writing to a failed stream leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + path);
}

} // namespace wpgtest
