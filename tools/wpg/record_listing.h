// The raw records of a WPG file, walked from its bytes without the filter:
// what someone debugging a file wants to see first, and where reading a
// broken file stops. Bounded on any input: every step moves forward.
#ifndef WPG_TOOL_RECORD_LISTING_H
#define WPG_TOOL_RECORD_LISTING_H

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace wpgtool {

struct RecordInfo {
    uint64_t offset = 0;      // of the record's first byte (its class or type byte)
    uint8_t recordClass = 0;  // WPG2 only
    uint8_t type = 0;
    int32_t extension = 0;    // WPG2 only
    uint64_t length = 0;      // data bytes
    uint32_t headerSize = 0;  // bytes before the data
    const char* name = "";    // published name, empty for an unnamed type
    // Set when the record is shorter (or, for point lists, other) than the
    // fields its reader takes: the filter refuses or skips such a record.
    std::string note;
};

struct RecordListing {
    int version = 0;            // 1 or 2; 0 when the header is not a WPG header
    uint64_t fileSize = 0;
    uint64_t firstRecord = 0;   // where the records start
    bool hasLengthField = false; // WPG2 with the 26-byte header
    uint64_t lengthField = 0;   // the file length the WPG2 header gives
    uint64_t records = 0;       // records listed
    // Where the walk stopped on a framing fault, and what it is.
    bool malformed = false;
    uint64_t stopOffset = 0;
    std::string problem;
    // The first listed record with a note, if any.
    bool hasSuspect = false;
    uint64_t suspectOffset = 0;
    std::string suspect;
    // Bytes after the end of the picture that are not read.
    uint64_t trailingBytes = 0;
    // Set when the file cannot be opened or read at all.
    bool unreadable = false;
};

// Published record names; empty for a type without one.
const char* wpg1RecordName(uint8_t type);
const char* wpg2RecordName(uint8_t type);

// Walks the file's records, calling `visit` (may be empty) for each.
RecordListing listRecords(const std::string& path,
                          const std::function<void(const RecordInfo&)>& visit);

// For an error message: "reading stopped at byte N: ..." for a framing
// fault, "record at byte N (...) is ..." for the first suspect record; empty
// when the records look sound.
std::string whereReadingStopped(const std::string& path);

// wpg dump --records: prints the listing as a table, or as one JSON
// document. Answers false when the file cannot be read or a framing fault
// stopped the walk (the listing up to there is printed all the same).
bool printRecordListing(const std::string& path, bool json, std::ostream& out, std::ostream& err);

} // namespace wpgtool

#endif
