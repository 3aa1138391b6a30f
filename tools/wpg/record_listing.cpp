#include "record_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

namespace wpgtool {

namespace {

constexpr uint8_t kSignature[4] = {0xFF, 0x57, 0x50, 0x43};
constexpr uint8_t kWpg1EndWpg = 0x10;
constexpr uint8_t kWpg1StartWpg = 0x0F;
constexpr uint8_t kWpg2EndWpg = 0x02;

// Random access to the file through a window, so a listing of many small
// records costs few reads and a huge file is never held in memory.
class ByteSource {
public:
    explicit ByteSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        struct stat st;
        if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = static_cast<uint64_t>(st.st_size);
            ok_ = true;
        }
    }
    ~ByteSource() {
        if (fd_ >= 0) ::close(fd_);
    }
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    bool ok() const { return ok_; }
    uint64_t size() const { return size_; }

    // Up to `count` (at most kWindow) bytes at `offset`; answers how many.
    uint32_t read(uint64_t offset, uint8_t* out, uint32_t count) {
        if (offset >= size_) return 0;
        if (count > size_ - offset) count = static_cast<uint32_t>(size_ - offset);
        if (offset < windowStart_ || offset + count > windowStart_ + window_.size()) {
            window_.resize(kWindow);
            const ssize_t got = ::pread(fd_, window_.data(), kWindow, static_cast<off_t>(offset));
            window_.resize(got > 0 ? static_cast<size_t>(got) : 0);
            windowStart_ = offset;
            if (window_.size() < count) count = static_cast<uint32_t>(window_.size());
        }
        std::memcpy(out, window_.data() + (offset - windowStart_), count);
        return count;
    }

private:
    static constexpr uint32_t kWindow = 1 << 16;
    int fd_ = -1;
    bool ok_ = false;
    uint64_t size_ = 0;
    std::vector<uint8_t> window_;
    uint64_t windowStart_ = 0;
};

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string hex(uint8_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

std::string bytesText(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// WPG2 variable-length integer over memory: 1, 3 or 5 bytes used, 0 when
// the bytes end inside it.
uint32_t decodeVarInt(const uint8_t* p, uint32_t available, int32_t* value) {
    if (available < 1) return 0;
    if (p[0] != 0xFF) {
        *value = p[0];
        return 1;
    }
    if (available < 3) return 0;
    if (p[2] != 0x80) {
        *value = static_cast<int16_t>(u16(p + 1));
        return 3;
    }
    if (available < 5) return 0;
    *value = (p[1] << 16) | u16(p + 3);
    return 5;
}

// WPG1 record length: 1, 3 or 5 bytes used, 0 when the bytes end inside it.
uint32_t decodeWpg1Length(const uint8_t* p, uint32_t available, uint64_t* value) {
    if (available < 1) return 0;
    if (p[0] != 0xFF) {
        *value = p[0];
        return 1;
    }
    if (available < 3) return 0;
    const uint16_t w = u16(p + 1);
    if (!(w & 0x8000)) {
        *value = w;
        return 3;
    }
    if (available < 5) return 0;
    *value = (static_cast<uint64_t>(w & 0x7FFF) << 16) | u16(p + 3);
    return 5;
}

// What a WPG1 record's reader takes, checked against its length. `data`
// holds up to the first 6 data bytes (`have` of them).
std::string wpg1Note(uint8_t type, uint64_t length, const uint8_t* data, uint32_t have) {
    auto atLeast = [&](uint64_t need) -> std::string {
        return length < need ? "shorter than the " + bytesText(need) + " its reader takes" : "";
    };
    auto exactly = [&](uint64_t need, const char* what) -> std::string {
        return length != need ? std::string("length ") + std::to_string(length) + ", " + what + " " +
                                    std::to_string(need)
                              : "";
    };
    switch (type) {
    case 0x01: return atLeast(2);
    case 0x02: return atLeast(4);
    case 0x0E: return atLeast(4);
    case 0x05:
    case 0x07: return exactly(8, "its reader takes exactly");
    case 0x09: return atLeast(8);
    case 0x0B: return atLeast(10);
    case 0x14: return atLeast(20);
    case 0x0D: return atLeast(22);
    case 0x0F: return exactly(6, "Start WPG must have");
    case 0x04:
    case 0x06:
    case 0x08:
    case 0x1F:
        if (have < 2) return atLeast(2);
        return exactly(2 + 4ull * u16(data), "its point count asks for");
    case 0x13:
        if (have < 6) return atLeast(6);
        return exactly(6 + 4ull * u16(data + 4), "its point count asks for");
    case 0x0C:
        if (have < 2) return atLeast(6);
        return atLeast(6 + static_cast<uint64_t>(u16(data)));
    default: return "";
    }
}

std::string wpg2Note(uint8_t type, uint64_t length) {
    uint64_t need = 0;
    switch (type) {
    case 0x01: need = 5; break;
    case 0x06: need = 6; break;
    case 0x25: need = 3; break;
    case 0x2B: need = 4; break;
    case 0x31: need = 4; break;
    case 0x33: need = 3; break;
    case 0x0E: need = 6; break;
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x1B:
    case 0x1C: need = 2; break; // the object flags word
    default: return "";
    }
    return length < need ? "shorter than the " + bytesText(need) + " its reader takes" : "";
}

struct Walker {
    ByteSource& source;
    RecordListing& listing;
    const std::function<void(const RecordInfo&)>& visit;

    void stop(uint64_t offset, std::string problem) {
        listing.malformed = true;
        listing.stopOffset = offset;
        listing.problem = std::move(problem);
    }

    void emit(RecordInfo& info) {
        ++listing.records;
        if (!info.note.empty() && !listing.hasSuspect) {
            listing.hasSuspect = true;
            listing.suspectOffset = info.offset;
            listing.suspect = info.note;
        }
        if (visit) visit(info);
    }

    void wpg1() {
        const uint64_t size = source.size();
        uint64_t at = listing.firstRecord;
        while (at < size) {
            uint8_t head[12];
            const uint32_t got = source.read(at, head, sizeof head);
            RecordInfo info;
            info.offset = at;
            info.type = head[0];
            info.name = wpg1RecordName(info.type);
            if (info.type == 0) {
                stop(at, "record type 0 is not a WPG1 record (zero padding or a damaged file)");
                return;
            }
            const uint32_t used = decodeWpg1Length(head + 1, got - 1, &info.length);
            if (used == 0) {
                stop(at, "the file ends inside the length of a " + recordLabel(info) + " record");
                return;
            }
            info.headerSize = 1 + used;
            const uint64_t dataAt = at + info.headerSize;
            const uint64_t remain = size - std::min(size, dataAt);
            uint8_t data[6] = {0};
            const uint32_t have = source.read(dataAt, data, 6);
            info.note = wpg1Note(info.type, info.length, data,
                                 static_cast<uint32_t>(std::min<uint64_t>(have, info.length)));
            if (info.length > remain) {
                emit(info);
                stop(at, "the " + recordLabel(info) + " record announces " + bytesText(info.length) +
                             " of data, but the file holds only " + std::to_string(remain) + " more");
                return;
            }
            emit(info);
            at = dataAt + info.length;
            if (info.type == kWpg1EndWpg) {
                uint8_t next = 0;
                if (source.read(at, &next, 1) == 1 && next == kWpg1StartWpg) continue;
                listing.trailingBytes = size - at;
                return;
            }
        }
    }

    void wpg2() {
        const uint64_t size = source.size();
        uint64_t at = listing.firstRecord;
        if (at > size) {
            stop(at, "the header puts the first record at byte " + std::to_string(at) +
                         ", past the end of the file (" + bytesText(size) + ")");
            return;
        }
        while (true) {
            if (listing.hasLengthField && at == listing.lengthField) {
                listing.trailingBytes = size - at;
                return;
            }
            if (at >= size) {
                if (listing.hasLengthField)
                    stop(at, "the file ends at byte " + std::to_string(at) + ", but no record ends at the "
                             "file length " + std::to_string(listing.lengthField) + " the header gives");
                return;
            }
            uint8_t head[12];
            const uint32_t got = source.read(at, head, sizeof head);
            RecordInfo info;
            info.offset = at;
            if (got < 2) {
                stop(at, "the file ends inside a record header");
                return;
            }
            info.recordClass = head[0];
            info.type = head[1];
            info.name = wpg2RecordName(info.type);
            const uint32_t extUsed = decodeVarInt(head + 2, got - 2, &info.extension);
            int32_t length = 0;
            const uint32_t lenUsed = extUsed ? decodeVarInt(head + 2 + extUsed, got - 2 - extUsed, &length) : 0;
            if (lenUsed == 0) {
                stop(at, "the file ends inside the header of a " + recordLabel(info) + " record");
                return;
            }
            if (length < 0) {
                stop(at, "the " + recordLabel(info) + " record has a negative length (" + std::to_string(length) + ")");
                return;
            }
            info.length = static_cast<uint64_t>(length);
            info.headerSize = 2 + extUsed + lenUsed;
            info.note = wpg2Note(info.type, info.length);
            const uint64_t dataAt = at + info.headerSize;
            const uint64_t remain = size - std::min(size, dataAt);
            if (info.length > remain) {
                emit(info);
                stop(at, "the " + recordLabel(info) + " record announces " + bytesText(info.length) +
                             " of data, but the file holds only " + std::to_string(remain) + " more");
                return;
            }
            emit(info);
            at = dataAt + info.length;
            if (!listing.hasLengthField && info.type == kWpg2EndWpg) {
                listing.trailingBytes = size - at;
                return;
            }
        }
    }

    static std::string recordLabel(const RecordInfo& info) {
        return info.name[0] ? std::string(info.name) + " (type " + hex(info.type) + ")" : "type " + hex(info.type);
    }
};

} // namespace

const char* wpg1RecordName(uint8_t type) {
    switch (type) {
    case 0x01: return "Fill Attributes";
    case 0x02: return "Line Attributes";
    case 0x04: return "Polymarker";
    case 0x05: return "Line";
    case 0x06: return "Polyline";
    case 0x07: return "Rectangle";
    case 0x08: return "Polygon";
    case 0x09: return "Ellipse";
    case 0x0B: return "Bitmap, type 1";
    case 0x0C: return "Graphics Text, type 1";
    case 0x0D: return "Graphics Text Attributes";
    case 0x0E: return "Color Map";
    case 0x0F: return "Start WPG";
    case 0x10: return "End WPG";
    case 0x13: return "Curved Polyline";
    case 0x14: return "Bitmap, type 2";
    default: return "";
    }
}

const char* wpg2RecordName(uint8_t type) {
    switch (type) {
    case 0x01: return "Start WPG";
    case 0x02: return "End WPG";
    case 0x03: return "Form Settings";
    case 0x06: return "Layer";
    case 0x0C: return "Color Palette";
    case 0x0E: return "Bitmap Data";
    case 0x0F: return "Text Data";
    case 0x15: return "Polyline";
    case 0x16: return "Polyspline";
    case 0x17: return "Polycurve";
    case 0x18: return "Rectangle";
    case 0x19: return "Arc";
    case 0x1A: return "Compound Polygon";
    case 0x1B: return "Bitmap";
    case 0x1C: return "Text Line";
    case 0x20: return "Group";
    case 0x25: return "Pen Fore Color";
    case 0x2B: return "Pen Size";
    case 0x2F: return "Brush Gradient";
    case 0x31: return "Brush Fore Color";
    case 0x33: return "Brush Back Color";
    case 0x35: return "Brush Pattern";
    case 0x36: return "Horizontal Line";
    case 0x37: return "Vertical Line";
    default: return "";
    }
}

RecordListing listRecords(const std::string& path, const std::function<void(const RecordInfo&)>& visit) {
    RecordListing listing;
    ByteSource source(path);
    if (!source.ok()) {
        listing.unreadable = true;
        return listing;
    }
    listing.fileSize = source.size();
    Walker walker{source, listing, visit};

    uint8_t header[26] = {0};
    const uint32_t got = source.read(0, header, sizeof header);
    if (got < 16 || std::memcmp(header, kSignature, 4) != 0) {
        walker.stop(0, got < 4 || std::memcmp(header, kSignature, 4) != 0
                           ? "not a WPG file: it does not begin with the bytes FF 57 50 43"
                           : "the file ends inside the WPG header");
        return listing;
    }
    const uint8_t major = header[10];
    if (major == 1) {
        listing.version = 1;
        listing.firstRecord = 16; // WPG1 readers start there whatever the header says
        walker.wpg1();
    } else if (major == 2) {
        listing.version = 2;
        listing.firstRecord = u32(header + 4);
        // The 16-byte header WordPerfect writes has no file-length field.
        if (listing.firstRecord >= 24) {
            if (got < 24) {
                walker.stop(got, "the file ends inside the 26-byte WPG2 header");
                return listing;
            }
            listing.hasLengthField = true;
            listing.lengthField = u32(header + 20);
        }
        walker.wpg2();
    } else {
        walker.stop(10, "the header gives WPG version " + std::to_string(major) + "; only 1 and 2 exist");
    }
    return listing;
}

std::string whereReadingStopped(const std::string& path) {
    const RecordListing listing = listRecords(path, {});
    if (listing.unreadable) return {};
    if (listing.hasSuspect && (!listing.malformed || listing.suspectOffset < listing.stopOffset))
        return "the record at byte " + std::to_string(listing.suspectOffset) + " is " + listing.suspect;
    if (listing.malformed)
        return "reading stopped at byte " + std::to_string(listing.stopOffset) + ": " + listing.problem;
    return {};
}

bool printRecordListing(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    nlohmann::json records = nlohmann::json::array();
    const bool v2Columns = [&] {
        // The version decides the columns; peek at it without a visitor.
        ByteSource s(path);
        uint8_t h[11] = {0};
        return s.ok() && s.read(0, h, 11) == 11 && h[10] == 2;
    }();
    bool headerPrinted = false;
    auto printHeader = [&] {
        if (headerPrinted || json) return;
        headerPrinted = true;
        if (v2Columns)
            out << "  offset  class  type  name                      extension    length\n";
        else
            out << "  offset  type  name                          length\n";
    };
    auto visit = [&](const RecordInfo& r) {
        if (json) {
            nlohmann::json o{{"offset", r.offset}, {"type", r.type}, {"name", r.name}, {"length", r.length},
                             {"headerSize", r.headerSize}};
            if (v2Columns) {
                o["class"] = r.recordClass;
                o["extension"] = r.extension;
            }
            if (!r.note.empty()) o["note"] = r.note;
            records.push_back(std::move(o));
            return;
        }
        printHeader();
        const std::string name = r.name[0] ? r.name : "-";
        out << std::setw(8) << r.offset << "  ";
        if (v2Columns) out << std::setw(5) << hex(r.recordClass) << "  ";
        out << std::setw(4) << hex(r.type) << "  " << std::left << std::setw(v2Columns ? 24 : 28) << name
            << std::right;
        if (v2Columns) out << std::setw(11) << r.extension;
        out << std::setw(10) << r.length;
        if (!r.note.empty()) out << "  ! " << r.note;
        out << "\n";
    };
    const RecordListing listing = listRecords(path, visit);

    if (listing.unreadable) {
        err << path << ": cannot be opened for reading (FLT_ERR_FILE_OPEN)\n";
        return false;
    }
    if (json) {
        nlohmann::json doc{{"file", path},
                           {"version", listing.version == 0 ? nlohmann::json() : nlohmann::json(listing.version)},
                           {"fileSize", listing.fileSize},
                           {"firstRecord", listing.firstRecord},
                           {"records", records},
                           {"trailingBytes", listing.trailingBytes}};
        if (listing.hasLengthField) doc["lengthField"] = listing.lengthField;
        if (listing.malformed)
            doc["problem"] = nlohmann::json{{"offset", listing.stopOffset}, {"message", listing.problem}};
        out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        out << path << ": ";
        if (listing.version == 0)
            out << "no WPG records";
        else
            out << "WPG version " << listing.version << ", " << listing.records << " records from byte "
                << listing.firstRecord << ", file " << bytesText(listing.fileSize);
        if (listing.hasLengthField) out << " (header gives " << listing.lengthField << ")";
        out << "\n";
        if (listing.trailingBytes > 0)
            out << path << ": " << bytesText(listing.trailingBytes)
                << " after the end of the picture are not read\n";
    }
    if (listing.malformed) {
        err << path << ": reading stops at byte " << listing.stopOffset << ": " << listing.problem << "\n";
        return false;
    }
    return true;
}

} // namespace wpgtool
