/*
 * Lists the records of a WPG file by loading it with a watch attached, so the listing shows what
 * the load itself meets. listRecords() checks that the file can be opened, runs the load and turns
 * its outcome into a RecordListing; during the load, Watcher::seen passes each record it is told
 * of to the caller's visitor. printRecordListing() prints from that visitor as text or JSON and
 * adds the summary once the load has returned, while whereReadingStopped() needs only the outcome.
 * Watcher::problem() puts a stopped load into words.
 */
#include "record_listing.h"

#include <sys/stat.h>

#include <cstdio>
#include <iomanip>
#include <ostream>

#include <nlohmann/json.hpp>

#include "filter/readers.h"
#include "filter/wpg1/wpg1_records.h"
#include "filter/wpg2_format/record_types.h"
#include "picture_io/picture_load.h"
#include "wpg/filter.h"
#include "wpg/result.h"

namespace wpgtool {

namespace {

std::string hex(uint8_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

std::string bytesText(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The table's names and the listing's notes are ASCII; anything else is
// escaped all the same.
void writeJsonString(std::ostream& out, const char* text) {
    out << '"';
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out << '\\' << *p;
        } else if (c < 0x20 || c >= 0x7F) {
            // Room for the backslash, the u, four digits and the terminating zero: seven of the
            // eight bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out << escaped;
        } else {
            out << *p;
        }
    }
    out << '"';
}

std::string label(const RecordInfo& info) {
    return info.name[0] ? std::string(info.name) + " (type " + hex(info.type) + ")" : "type " + hex(info.type);
}

// What the record table says of a record's length.
std::string lengthNote(int version, uint8_t type, uint64_t length) {
    // An empty answer means there is nothing to remark. Only version 1 records can have an exact
    // length here; version 2 records are held to a minimum alone.
    uint64_t need = 0;
    bool exact = false;
    if (version == 1) {
        need = wpg::wpg1RecordKind(type).minLength;
        exact = wpg::wpg1RecordKind(type).exactLength;
    } else {
        need = wpg::wpg2RecordKind(type).minLength;
    }
    // Tested before the minimum, so a record of fixed length gets the "exactly" wording whether it
    // is too short or too long.
    if (exact && length != need)
        return "length " + std::to_string(length) + ", its reader takes exactly " + std::to_string(need);
    // With a minimum of 4, a length of 3 gives "shorter than the 4 bytes its reader takes" and a
    // length of 4 gives no note.
    if (length < need) return "shorter than the " + bytesText(need) + " its reader takes";
    return "";
}

// fltInfo's answer, a WPG1 file of bitmaps alone counted as a picture, as
// the tool reads it.
int32_t infoResult(const std::string& path) { return wpg::io::identifyPicture(path, nullptr); }

// Ties one load to its listing and visitor. The load gets a pointer to this object as its context,
// so it must stay in place until the load returns; `listing` and `visit` are references and must
// outlive it too.
struct Watcher {
    RecordListing& listing;
    const std::function<void(const RecordInfo&)>& visit;
    wpg::RecordWatch watch;
    RecordInfo last;

    // The callback the load makes for a record. It is static because the watch holds a plain
    // function and a context pointer, from which the Watcher is recovered.
    static void seen(void* context, const wpg::RecordFrame& frame) {
        auto* self = static_cast<Watcher*>(context);
        RecordInfo info;
        info.version = self->watch.version;
        info.offset = static_cast<uint64_t>(frame.offset);
        info.recordClass = frame.recordClass;
        info.type = frame.type;
        info.extension = frame.extension;
        info.length = static_cast<uint64_t>(frame.length);
        info.headerSize = static_cast<uint32_t>(frame.headerSize);
        const int version = self->watch.version;
        info.name = version == 1 ? wpg::wpg1RecordKind(frame.type).name : wpg::wpg2RecordKind(frame.type).name;
        info.note = lengthNote(version, frame.type, info.length);
        ++self->listing.records;
        // Kept for problem(), which can then name the record the load stopped at.
        self->last = info;
        // The visitor may be empty, as whereReadingStopped() passes it; calling an empty
        // std::function would throw.
        if (self->visit) self->visit(info);
    }

    // Why the load stopped, in the words of the loop's reason.
    std::string problem() const {
        // Reads the listing's result, file size and length field, so those must be filled in
        // before this is called.
        const RecordListing& l = listing;
        const uint64_t at = static_cast<uint64_t>(watch.stopRecord < 0 ? 0 : watch.stopRecord);
        // Whether the record at the stop was reported through seen(). If not, `last` is an earlier
        // record or none, and its label, length and note must not be used for this one.
        const bool listed = l.records > 0 && last.offset == at;
        const std::string record = listed ? "the " + label(last) + " record" : "the record";
        switch (watch.cause) {
        case wpg::RecordStop::FileHeaderCut: return "the file ends inside the WPG header";
        case wpg::RecordStop::FirstRecordInHeader:
            return "the header puts the first record at byte " + std::to_string(at) + ", inside the header";
        case wpg::RecordStop::FirstRecordBeyondEnd:
            return "the header puts the first record at byte " + std::to_string(at) + ", past the end of the file (" +
                bytesText(l.fileSize) + ")";
        case wpg::RecordStop::HeaderCut:
            return watch.version == 1 ? "the file ends inside the length of a record"
                                      : "the file ends inside the header of a record";
        case wpg::RecordStop::NegativeLength: return "the record has a negative length";
        case wpg::RecordStop::DataBeyondEnd: {
            // The data starts after the record's header. In a file of 100 bytes, a record at 90
            // with a 4-byte header and a length of 20 has its data at 94, so the file holds only 6
            // more.
            const uint64_t dataAt = at + (listed ? last.headerSize : 0);
            // Held at 0 when the data would start at or past the end, since the unsigned
            // subtraction would wrap.
            const uint64_t remain = l.fileSize > dataAt ? l.fileSize - dataAt : 0;
            return record + " announces " + bytesText(listed ? last.length : 0) + " of data, but the file holds only " +
                std::to_string(remain) + " more";
        }
        case wpg::RecordStop::NoRecordEndsAtLength:
            return "the file ends at byte " + std::to_string(at) + ", but no record ends at the file length " +
                std::to_string(l.lengthField) + " the header gives";
        case wpg::RecordStop::RefusedType: return "record type 0 is not a WPG1 record (zero padding or a damaged file)";
        case wpg::RecordStop::RefusedByReader:
            // The load's result tells a refusal for lack of memory from one over the data; only
            // the latter adds the length note, if the record has one.
            if (l.result == FLT_ERR_NO_MEMORY) return record + " needs more memory or pixels than the load may have";
            return record + "'s reader refuses its data" + (listed && !last.note.empty() ? ": " + last.note : "");
        case wpg::RecordStop::RasterOnly: return "a WPG1 file of bitmaps alone is left to raster readers";
        case wpg::RecordStop::OutOfMemory: return record + "'s data block cannot be had";
        case wpg::RecordStop::None: break;
        }
        return "the load stops";
    }
};

} // namespace

const char* wpg1RecordName(uint8_t type) { return wpg::wpg1RecordKind(type).name; }
const char* wpg2RecordName(uint8_t type) { return wpg::wpg2RecordKind(type).name; }

// Fills the listing in steps: file size, load, header fields, then the verdict. `visit` runs
// inside the load, so it has already seen the records before a stop when the problem becomes
// known.
RecordListing listRecords(const std::string& path, const std::function<void(const RecordInfo&)>& visit) {
    RecordListing listing;
    // Only a regular file is opened (a pipe would wait); a name the kernel
    // lends memory under (standard input) has no file behind it.
    struct stat st;
    // A name that stat() does not find still goes to imgOpenFile; only one found to be something
    // other than a regular file is turned away.
    const bool named = ::stat(path.c_str(), &st) == 0;
    const ImgFile file =
        named && !S_ISREG(st.st_mode) ? -1 : imgOpenFile(path.c_str(), IMG_O_BINARY | IMG_O_RDONLY, IMG_S_IREAD);
    const int32_t size = file == -1 ? -1 : imgSeekFile(file, 0, IMG_SEEK_END);
    // Opened only to learn the size; the load below is given the path, not this handle.
    if (file != -1) imgCloseFile(file);
    // Covers both a failed open, which set the size to -1, and a failed seek.
    if (size < 0) {
        listing.unreadable = true;
        listing.result = FLT_ERR_FILE_OPEN;
        return listing;
    }
    listing.fileSize = static_cast<uint64_t>(size);
    Watcher watcher{listing, visit, {}, {}};
    watcher.watch.seen = Watcher::seen;
    watcher.watch.context = &watcher;
    // The tool reads a WPG1 file of bitmaps alone, so its listing does.
    listing.result = wpg::watchLoad(path.c_str(), &watcher.watch, true);
    if (listing.result == FLT_ERR_FILE_OPEN) {
        listing.unreadable = true;
        return listing;
    }
    const wpg::RecordWatch& w = watcher.watch;
    listing.version = w.version;
    // Negative offsets in the watch mean "not known" and become 0, as the listing's fields are
    // unsigned. For the length field, hasLengthField keeps an absent value apart from a real 0.
    listing.firstRecord = w.firstRecord < 0 ? 0 : static_cast<uint64_t>(w.firstRecord);
    listing.hasLengthField = w.lengthField >= 0;
    listing.lengthField = listing.hasLengthField ? static_cast<uint64_t>(w.lengthField) : 0;
    // A second, separate look at the file: it can be refused here even though the load took it,
    // which the second branch below reports.
    listing.infoResult = infoResult(path);
    if (listing.result != FLT_SUCCESS) {
        listing.malformed = true;
        listing.stopOffset = w.stopRecord < 0 ? 0 : static_cast<uint64_t>(w.stopRecord);
        const wpg::ResultDescription d = wpg::describeResult(listing.result);
        listing.problem = watcher.problem() + " (" + d.name + ": " + d.meaning + ")";
    } else if (listing.infoResult != FLT_SUCCESS) {
        listing.malformed = true;
        const wpg::ResultDescription d = wpg::describeResult(listing.infoResult);
        // Only the load has a stopping place, so stopOffset is not set here, and listing.result
        // stays the load's success.
        listing.problem = std::string("fltInfo does not take the file (") + d.name + ": " + d.meaning + ")";
    } else if (w.endOffset >= 0 && static_cast<uint64_t>(w.endOffset) < listing.fileSize) {
        // Counted only when both checks accept the file: 1000 bytes with the picture ending at 990
        // leave 10.
        listing.trailingBytes = listing.fileSize - static_cast<uint64_t>(w.endOffset);
    }
    return listing;
}

// Empty both for a file that reads without a problem and for one that cannot be opened, so a
// caller cannot tell those two apart from this answer.
std::string whereReadingStopped(const std::string& path) {
    const RecordListing listing = listRecords(path, {});
    if (listing.unreadable || !listing.malformed) return {};
    return "reading stopped at byte " + std::to_string(listing.stopOffset) + ": " + listing.problem;
}

bool printRecordListing(const std::string& path, const std::string& shown, bool json, std::ostream& out,
                        std::ostream& err) {
    // Every record is written as the load reads it; nothing of the listing
    // is held, so a file of millions of records lists in constant memory.
    const auto dumpJson = [](const nlohmann::json& value) {
        // Bytes of a file name that are not valid UTF-8 are replaced; the library's default would
        // throw on them.
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    // Shared with the visitor: it decides between comma and no comma in JSON, whether the text
    // heading is still due, and how the array is closed.
    bool firstRecord = true;
    if (json) out << "{\n  \"file\": " << dumpJson(shown) << ",\n  \"records\": [";
    auto visit = [&](const RecordInfo& r) {
        const bool v2Columns = r.version == 2;
        if (json) {
            // Written field by field: no allocation per record.
            out << (firstRecord ? "\n    " : ",\n    ") << "{\"offset\":" << r.offset << ",\"type\":" << int{r.type}
                << ",\"name\":";
            writeJsonString(out, r.name);
            out << ",\"length\":" << r.length << ",\"headerSize\":" << r.headerSize;
            // Widened to int because a uint8_t would be streamed as a character.
            if (v2Columns) out << ",\"class\":" << int{r.recordClass} << ",\"extension\":" << r.extension;
            if (!r.note.empty()) {
                out << ",\"note\":";
                writeJsonString(out, r.note.c_str());
            }
            out << "}";
            firstRecord = false;
            return;
        }
        // The heading waits for the first record, since the columns depend on the version; a file
        // without records gets no heading.
        if (firstRecord) {
            if (v2Columns) out << "  offset  class  type  name                      extension    length\n";
            else out << "  offset  type  name                          length\n";
            firstRecord = false;
        }
        const std::string name = r.name[0] ? r.name : "-";
        out << std::setw(8) << r.offset << "  ";
        if (v2Columns) out << std::setw(5) << hex(r.recordClass) << "  ";
        // setw holds for one field but left alignment persists, so right alignment is restored for
        // the numbers that follow.
        out << std::setw(4) << hex(r.type) << "  " << std::left << std::setw(v2Columns ? 24 : 28) << name << std::right;
        if (v2Columns) out << std::setw(11) << r.extension;
        out << std::setw(10) << r.length;
        if (!r.note.empty()) out << "  ! " << r.note;
        out << "\n";
    };
    const RecordListing listing = listRecords(path, visit);

    if (listing.unreadable) {
        // The object and its array were opened before the load, so they are closed even here to
        // leave complete JSON.
        if (json) out << "\n  ]\n}\n";
        err << shown << ": cannot be opened for reading (FLT_ERR_FILE_OPEN)\n";
        return false;
    }
    if (json) {
        const wpg::ResultDescription d = wpg::describeResult(listing.result);
        // No version found is written as null rather than 0.
        nlohmann::json tail{{"version", listing.version == 0 ? nlohmann::json() : nlohmann::json(listing.version)},
                            {"fileSize", listing.fileSize},
                            {"firstRecord", listing.firstRecord},
                            {"trailingBytes", listing.trailingBytes},
                            {"result", d.name}};
        if (listing.hasLengthField) tail["lengthField"] = listing.lengthField;
        if (listing.malformed)
            tail["problem"] = nlohmann::json{{"offset", listing.stopOffset}, {"message", listing.problem}};
        // Without records the array closes right after its opening bracket, as "[]".
        out << (firstRecord ? "],\n" : "\n  ],\n");
        // The dump starts with a brace and a newline; dropping those two characters leaves the
        // members, already indented by two, and the final brace, which closes the outer object.
        const std::string rest = tail.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        // The members after "records", in the object already opened.
        out << rest.substr(2);
        out << "\n";
    } else {
        out << shown << ": ";
        if (listing.version == 0) out << "no WPG records";
        else
            out << "WPG version " << listing.version << ", " << listing.records << " records from byte "
                << listing.firstRecord << ", file " << bytesText(listing.fileSize);
        if (listing.hasLengthField) out << " (header gives " << listing.lengthField << ")";
        out << "\n";
        if (listing.trailingBytes > 0)
            out << shown << ": " << bytesText(listing.trailingBytes) << " after the end of the picture are not read\n";
    }
    // The problem goes to `err` in both formats, after the records that were read have been
    // listed. Trailing bytes alone do not make the answer false.
    if (listing.malformed) {
        err << shown << ": reading stops at byte " << listing.stopOffset << ": " << listing.problem << "\n";
        return false;
    }
    return true;
}

} // namespace wpgtool
