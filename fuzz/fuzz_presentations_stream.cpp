// readContainer on arbitrary bytes, seeded with Presentations main streams as they stand: the section table and the items of the picture sections.
#include "container_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wpgfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::checkContainer(data, size);
    return 0;
}
