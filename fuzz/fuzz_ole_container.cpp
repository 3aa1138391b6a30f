// readContainer on arbitrary bytes, seeded with OLE compound files through libgsf: storages, streams, nested OLE files and the Presentations main stream inside.
#include "container_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wpgfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::checkContainer(data, size);
    return 0;
}
