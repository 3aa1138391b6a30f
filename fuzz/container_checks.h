// What every container fuzzer asks of readContainer: a known answer, a
// listing that holds only bytes the input had room for, and every block
// freed by releaseContainer.
#ifndef WPG_FUZZ_CONTAINER_CHECKS_H
#define WPG_FUZZ_CONTAINER_CHECKS_H

#include <cstring>

#include "container/container.h"
#include "fuzz_support.h"

// libgsf keeps a few directory entries of a damaged OLE file when
// gsf_infile_msole_new gives up on it (Debian's libgsf 1.14.50); the reader
// frees everything libgsf hands back. The leak check leaves that one
// function out, and takes whole stacks (GLib has no frame pointers) so that
// it can tell.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:gsf_infile_msole_new\n"; }

namespace wpgfuzz {

inline void checkContainer(const uint8_t* data, size_t size) {
    LiveBlockCheck blocks;
    wpg::ContainerBudget budget;
    budget.maxPictures = 256;
    budget.maxOleEntries = 256;
    wpg::ContainerListing listing;
    const int32_t r = wpg::readContainer(data, size, budget, &listing);
    if (r != FLT_SUCCESS && r != FLT_ERR_FILE_FORMAT && r != FLT_ERR_NO_MEMORY)
        fail("readContainer answered a code it never gives", r);
    if (std::memchr(listing.description, 0, sizeof listing.description) == nullptr)
        fail("the description is not terminated");
    if (r == FLT_ERR_FILE_FORMAT && listing.description[0] == '\0') fail("a refusal without words");
    if (r == FLT_SUCCESS && listing.kind == wpg::kContainerUnknown) fail("success for an unknown kind");
    uint64_t total = 0;
    for (int32_t i = 0; i < listing.count; ++i) {
        const wpg::ContainedPicture& p = listing.pictures[i];
        if (!p.data) fail("a listed picture without bytes", i);
        if (p.size > p.declaredSize) fail("a picture larger than its container gives it", i);
        total += p.size;
        for (const char* text : {p.name, p.caption, p.where})
            if (std::strlen(text) >= sizeof p.caption) fail("a text not terminated", i);
        // Touch every byte, so a short block shows under the sanitizers.
        volatile uint8_t sum = 0;
        for (uint32_t b = 0; b < p.size; ++b) sum = static_cast<uint8_t>(sum + p.data[b]);
    }
    if (total > size) fail("the pictures hold more bytes than the input");
    wpg::releaseContainer(&listing);
    blocks.check();
}

} // namespace wpgfuzz

#endif
