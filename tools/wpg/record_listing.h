// The records of a WPG file as the filter's own record loops read them:
// what someone debugging a file wants to see first, and where (and why) the
// load stops. The listing runs the load itself with a watch on its records,
// so it stops where fltLoad stops, with fltLoad's result.
#ifndef WPG_TOOL_RECORD_LISTING_H
#define WPG_TOOL_RECORD_LISTING_H

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace wpgtool {

struct RecordInfo {
    int version = 0; // of the file: 1 or 2
    uint64_t offset = 0; // of the record's first byte (its class or type byte)
    uint8_t recordClass = 0; // WPG2 only
    uint8_t type = 0;
    int32_t extension = 0; // WPG2 only
    uint64_t length = 0; // data bytes
    uint32_t headerSize = 0; // bytes before the data
    const char* name = ""; // published name, empty for an unnamed type
    // Set when the record is shorter (or longer) than the fields its reader
    // takes: the load refuses such a record.
    std::string note;
};

struct RecordListing {
    int version = 0; // 1 or 2; 0 when the load found no WPG header
    uint64_t fileSize = 0;
    uint64_t firstRecord = 0; // where the records start
    bool hasLengthField = false; // WPG2 with the 26-byte header
    uint64_t lengthField = 0; // the file length the WPG2 header gives
    uint64_t records = 0; // records listed
    int32_t result = 1; // fltLoad's answer for the file
    int32_t infoResult = 1; // fltInfo's answer for the file
    // Where the load stopped short, and why.
    bool malformed = false;
    uint64_t stopOffset = 0;
    std::string problem;
    // Bytes after the end of the picture that are not read.
    uint64_t trailingBytes = 0;
    // Set when the file cannot be opened or read at all.
    bool unreadable = false;
};

// Published record names; empty for a type without one.
const char* wpg1RecordName(uint8_t type);
const char* wpg2RecordName(uint8_t type);

// Loads the file record by record, calling `visit` (may be empty) for each
// record as it is read.
RecordListing listRecords(const std::string& path, const std::function<void(const RecordInfo&)>& visit);

// For an error message: "reading stopped at byte N: ..."; empty when the
// file loads.
std::string whereReadingStopped(const std::string& path);

// wpg dump --records: prints each record as the load reads it, as a table
// or as one JSON document, in constant memory. Answers false when the file
// cannot be read, the load stops short or fltInfo refuses the file (the
// listing up to there is printed all the same).
// `shown` names the file in what is printed (the path, or "standard input").
bool printRecordListing(const std::string& path, const std::string& shown, bool json, std::ostream& out,
                        std::ostream& err);

} // namespace wpgtool

#endif
