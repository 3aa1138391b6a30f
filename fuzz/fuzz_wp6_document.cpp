// readContainer on arbitrary bytes, seeded with WordPerfect 6 documents: the prefix index, child lists, box names and captions.
#include "container_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wpgfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::checkContainer(data, size);
    return 0;
}
