// Builders for WPG bytes in tests: small fixtures made in code, never
// checked-in binaries.
#ifndef WPG_TEST_WPG_BUILDER_H
#define WPG_TEST_WPG_BUILDER_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace wpgtest {

using Bytes = std::vector<uint8_t>;

// Little-endian byte assembly.
struct ByteWriter {
    Bytes bytes;
    ByteWriter& u8(uint8_t v);
    ByteWriter& u16(uint16_t v);
    ByteWriter& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    ByteWriter& u32(uint32_t v);
    ByteWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    ByteWriter& raw(const Bytes& more);
    ByteWriter& raw(std::initializer_list<uint8_t> more);
    ByteWriter& fill(size_t count, uint8_t value = 0);
};

Bytes operator+(Bytes a, const Bytes& b);

// ---- WPG2 ------------------------------------------------------------------

// The 26-byte header: signature, first-record position, product 1, type
// 0x16, version 2.0; the file length (bytes 20-23) is patched by finish().
Bytes wpg2Header(uint32_t firstRecord = 26);

// A variable-length integer in the 1-byte form when it fits (0..254),
// else the 3-byte form (-32512..32767 without the 0x80 high byte), else the
// 5-byte form (up to 2^24-1).
Bytes wpg2VarInt(int32_t value);
// The writer's form: FF, bits 16-23, 80, bits 0-15.
Bytes wpg2LongLength(uint32_t length);

class Wpg2Builder {
public:
    // shortHeader: the 16-byte header WordPerfect itself writes, with the
    // first record at byte 16 and no file-length field.
    explicit Wpg2Builder(bool shortHeader = false);

    // A record with the writer's 8-byte header form.
    Wpg2Builder& record(uint8_t type, const Bytes& data, uint8_t recordClass = 0x04, uint8_t extension = 0);
    // A record with the shortest encodings of extension and length.
    Wpg2Builder& compactRecord(uint8_t type, const Bytes& data, uint8_t recordClass = 0x04, int32_t extension = 0);
    // Any bytes at all (a broken record, padding).
    Wpg2Builder& raw(const Bytes& bytes);

    // Start WPG at `unitsPerInch` (WordPerfect's usual 1200 unless given)
    // on both axes, with an empty viewport.
    Wpg2Builder& startWpg(uint8_t precision = 0, uint8_t extension = 0, uint16_t unitsPerInch = 1200);
    // Start WPG declaring a viewport (x0, y0)-(x1, y1) and the same image
    // box, in 16-bit coordinates.
    Wpg2Builder& startWpgWithViewport(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t extension = 0,
                                      uint16_t unitsPerInch = 1200);
    Wpg2Builder& formSettings();
    Wpg2Builder& endWpg();
    Wpg2Builder& penForeColor(uint8_t r, uint8_t g, uint8_t b);
    Wpg2Builder& penSize(int16_t width, int16_t height);
    Wpg2Builder& brushForeColor(uint8_t r, uint8_t g, uint8_t b);
    Wpg2Builder& brushBackColor(uint8_t r, uint8_t g, uint8_t b);
    Wpg2Builder& brushPattern();

    size_t size() const { return bytes_.size(); }
    // The file; with the long header its length is patched into bytes 20-23
    // (or `lengthField` when given).
    Bytes finish(int64_t lengthField = -1) const;

private:
    Bytes bytes_;
    bool shortHeader_;
};

// ---- WPG1 ------------------------------------------------------------------

// The 16-byte header: signature, first record at 16, product 1, type 0x16,
// version 1.0.
Bytes wpg1Header();
// A record length in WPG1 encoding: 1 byte below 0xFF, FF + word below
// 0x8000, else FF + (high 15 bits | 0x8000) + low word.
Bytes wpg1Length(uint32_t length);

class Wpg1Builder {
public:
    Wpg1Builder();
    Wpg1Builder& record(uint8_t type, const Bytes& data);
    Wpg1Builder& raw(const Bytes& bytes);
    // Start WPG (0x0F): version 1, flags 0, width and height in WPG units.
    Wpg1Builder& start(uint16_t width = 1000, uint16_t height = 1000);
    Wpg1Builder& end(); // End WPG (0x10), no data
    Bytes finish() const { return bytes_; }

private:
    Bytes bytes_;
};

// A WPG1 picture that is one bitmap and nothing else, the kind fltInfo and
// fltLoad leave to a host's raster filter: colour 0 white, colour 1 red, one
// row of four pixels white, red, red, white.
Bytes wpg1BitmapOnly();

// ---- Files -----------------------------------------------------------------

// A file in a fresh temporary directory, removed with it.
class TempFile {
public:
    explicit TempFile(const Bytes& contents, const std::string& name = "picture.wpg");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    const std::string& dir() const { return dir_; }
    const char* c_str() const { return path_.c_str(); }

private:
    std::string dir_;
    std::string path_;
};

// A fresh temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

Bytes readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const Bytes& bytes);
// The names in a directory ("." and ".." left out), sorted.
std::vector<std::string> namesIn(const std::string& dir);

} // namespace wpgtest

#endif
