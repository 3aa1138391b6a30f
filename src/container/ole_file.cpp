// OLE compound files, opened with libgsf: a Presentations file's main
// stream, WPG pictures kept as streams, and OLE files kept as streams of
// another, each within the budget's count of entries and depth.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "container/listing.h"
#include "container/wpc_header.h"
#include "filter/alloc_tag.h"
#include "wpg/result.h"

namespace wpg {

namespace {

constexpr char kMainStreamEnding[] = "_MAIN";
constexpr int32_t kPathBytes = kPictureWhereBytes;

// One flag for the process, because the log handlers set under it are global to GLib and stay in
// place afterwards.
std::once_flag g_gsfReady;

// libgsf reports a damaged OLE file on the log as well as in its answer;
// the answer is what the reader passes on, so its log lines are dropped.
void dropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void prepareGsf() {
    gsf_init();
    for (const char* domain : {"libgsf", "libgsf:msole"})
        g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), dropMessage, nullptr);
}

// The length test comes first: with a text shorter than the ending, text + n - m would point
// before its first character.
bool endsWith(const char* text, const char* ending) {
    const size_t n = std::strlen(text), m = std::strlen(ending);
    return n >= m && std::strcmp(text + n - m, ending) == 0;
}

// A reference to a GObject, released with the scope.
template <typename T>
struct Owned {
    T* object = nullptr;
    explicit Owned(T* o) : object(o) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (object) g_object_unref(object);
    }
};

// A stream's bytes in one block from imgAlloc.
struct StreamBytes {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    StreamBytes() = default;
    StreamBytes(const StreamBytes&) = delete;
    StreamBytes& operator=(const StreamBytes&) = delete;
    ~StreamBytes() {
        if (data) FLT_FREE(data);
    }
};

// Reads from the stream's start, since the caller's look at the head has moved its position. The
// extra byte keeps the allocation above zero for an empty stream, whose read is skipped so that it
// does not count as a failure. After a failed read the block stays in `out`, whose destructor
// frees it.
int32_t readStream(ContainerRead& read, GsfInput* stream, const char* path, uint64_t size, StreamBytes* out) {
    out->data = static_cast<uint8_t*>(FLT_ALLOC(static_cast<int32_t>(size) + 1, 1));
    if (!out->data) return FLT_ERR_NO_MEMORY;
    out->size = static_cast<uint32_t>(size);
    // gsf_input_seek answers TRUE when it fails.
    const bool failed = gsf_input_seek(stream, 0, G_SEEK_SET) || (size > 0 && !gsf_input_read(stream, size, out->data));
    if (!failed) return FLT_SUCCESS;
    return refuse(read.listing, "its stream %s cannot be read whole (%llu bytes)", path,
                  static_cast<unsigned long long>(size));
}

// Declared ahead because the calls form a ring: readOleBytes walks a storage, the walk reads
// streams, and a stream that is itself an OLE file goes back to readOleBytes.
int32_t walkStorage(ContainerRead& read, GsfInfile* storage, const char* parent, int32_t depth);

int32_t readOleBytes(ContainerRead& read, const uint8_t* bytes, uint64_t size, const char* path, int32_t depth) {
    std::call_once(g_gsfReady, prepareGsf);
    // FALSE leaves `bytes` with the caller, so they must outlive the input and what is opened from
    // it.
    Owned<GsfInput> input(gsf_input_memory_new(bytes, static_cast<gsf_off_t>(size), FALSE));
    if (!input.object) return FLT_ERR_NO_MEMORY;
    GError* error = nullptr;
    Owned<GsfInfile> ole(gsf_infile_msole_new(input.object, &error));
    if (!ole.object) {
        const int32_t result = refuse(read.listing, "an OLE compound file%s%s that cannot be opened: %s",
                                      *path ? " in stream " : "", path, error ? error->message : "no reason given");
        if (error) g_error_free(error);
        return result;
    }
    // Entries of a nested file carry on the path of the stream that holds it; the outermost file
    // starts from an empty path.
    return walkStorage(read, ole.object, path, depth);
}

int32_t readOleStream(ContainerRead& read, GsfInput* stream, const char* path, int32_t depth) {
    const gsf_off_t size = gsf_input_size(stream);
    // Tested before the stream's block is allocated, so a false size cannot ask for more memory
    // than copyLimit.
    if (size < 0 || static_cast<uint64_t>(size) > read.copyLimit)
        return refuse(read.listing, "its stream %s claims %lld bytes, more than the file holds (%llu)", path,
                      static_cast<long long>(size), static_cast<unsigned long long>(read.copyLimit));
    uint8_t head[kWpcLongHeaderSize] = {};
    const uint64_t peek = static_cast<uint64_t>(size) < sizeof head ? static_cast<uint64_t>(size) : sizeof head;
    if (peek > 0 && !gsf_input_read(stream, peek, head))
        return refuse(read.listing, "its stream %s cannot be read", path);
    WpcHeader header;
    const bool wpc = readWpcHeader(head, peek, &header);
    const WpcFileType* type = wpc ? findWpcFileType(header) : nullptr;
    const bool picture = type && type->kind == kContainerWpgPicture;
    // Header and name must agree: a Presentations stream under another name is passed over like an
    // unknown one.
    const bool mainStream = type && type->kind == kContainerPresentations && endsWith(path, kMainStreamEnding);
    const bool nested = isOleFile(head, peek);
    if (!picture && !mainStream && !nested) return FLT_SUCCESS;
    // Storages and nested files draw on the same depth. With a limit of 3, a nested file met at
    // depth 3 would be level 4 and is refused before its bytes are copied.
    if (nested && depth + 1 > read.budget->maxOleDepth)
        return refuse(read.listing, "OLE files nested in its streams deeper than %d", read.budget->maxOleDepth);

    // Holds the bytes until this call returns, which covers the nested walk below, whose libgsf
    // input reads straight from them.
    StreamBytes bytes;
    int32_t result = readStream(read, stream, path, static_cast<uint64_t>(size), &bytes);
    if (result != FLT_SUCCESS) return result;
    if (nested) return readOleBytes(read, bytes.data, bytes.size, path, depth + 1);
    if (mainStream) return readPresentationsStream(read, bytes.data, bytes.size, path);
    PictureSource source;
    source.role = kRoleOleStream;
    source.name = path;
    source.where = path;
    source.declaredSize = bytes.size;
    source.bytes = bytes.data;
    source.size = wpgPictureLength(bytes.data, bytes.size);
    return addPicture(read, source);
}

int32_t walkStorage(ContainerRead& read, GsfInfile* storage, const char* parent, int32_t depth) {
    const int children = gsf_infile_num_children(storage);
    for (int i = 0; i < children; ++i) {
        // The count lives in `read`, so it runs on through storages and nested files instead of
        // starting anew in each. With a limit of 100, the 101st entry is refused.
        if (++read.oleEntries > read.budget->maxOleEntries)
            return refuse(read.listing, "more than %d streams and storages", read.budget->maxOleEntries);
        const char* name = gsf_infile_name_by_index(storage, i);
        char path[kPathBytes];
        // The separator appears only below the top: "A" under an empty parent stays "A", and "B"
        // under it becomes "A/B".
        std::snprintf(path, sizeof path, "%s%s%s", parent, *parent ? "/" : "", name ? name : "?");
        Owned<GsfInput> child(gsf_infile_child_by_index(storage, i));
        if (!child.object) return refuse(read.listing, "its entry %s cannot be opened", path);
        int32_t result;
        // libgsf can hand back a plain stream as a GsfInfile too and answers -1 children for it,
        // hence both tests. An empty storage answers 0 and is still walked as a storage.
        if (GSF_IS_INFILE(child.object) && gsf_infile_num_children(GSF_INFILE(child.object)) >= 0) {
            if (depth + 1 > read.budget->maxOleDepth)
                return refuse(read.listing, "storages nested deeper than %d", read.budget->maxOleDepth);
            result = walkStorage(read, GSF_INFILE(child.object), path, depth + 1);
        } else {
            result = readOleStream(read, child.object, path, depth);
        }
        if (result != FLT_SUCCESS) return result;
    }
    return FLT_SUCCESS;
}

} // namespace

int32_t readOleFile(ContainerRead& read, const uint8_t* bytes, uint64_t size, int32_t depth) {
    const int32_t result = readOleBytes(read, bytes, size, "", depth);
    // A refusal has already set its description, and a Presentations main stream has named its own
    // format; the general words below would overwrite either.
    if (result != FLT_SUCCESS || read.listing->kind == kContainerPresentations) return result;
    describe(read.listing,
             read.listing->count > 0 ? "an OLE compound file holding WPG pictures"
                                     : "an OLE compound file holding no WPG picture");
    return FLT_SUCCESS;
}

} // namespace wpg
