// The calls each loadable module offers, as plain records of plain
// functions: the module exports one C function that answers its record, so
// nothing but C types and the kernel's records crosses between a module
// and the program that opens it, and no exception ever does.
//
// The import module holds the PNG, JPEG and SVG decoders (libpng, libjpeg,
// librsvg and libxml2); the container module holds the container readers
// (libgsf, and through it GIO). A program opens them only when it first
// imports a picture or reads a container, so starting a program that does
// neither (wpg --version, a thumbnail) loads none of those libraries.
#ifndef WPG_MODULES_MODULE_CALLS_H
#define WPG_MODULES_MODULE_CALLS_H

#include <cstddef>
#include <cstdint>

#include "container/container.h"
#include "import/image_import.h"
#include "wpg/vector.h"

namespace wpg::modules {

// Raised whenever a record below changes, so a program never calls into a
// module built from other sources than its own.
constexpr uint32_t kModuleInterface = 1;

struct ImportCalls {
    uint32_t interface; // kModuleInterface of the module's sources
    const char* version; // the project version the module was built as
    // import::importImage, with the problem in words written into
    // `problem` (terminated, cut to `problemBytes`).
    int32_t (*importImage)(const uint8_t* bytes, size_t size, const import::ImportOptions* options,
                           VectorHandle* drawing, char* problem, size_t problemBytes);
};

struct ContainerCalls {
    uint32_t interface;
    const char* version;
    // readContainer, as container/container.h describes it.
    int32_t (*readContainer)(const uint8_t* bytes, uint64_t size, const ContainerBudget* budget,
                             ContainerListing* listing);
};

} // namespace wpg::modules

// Each module's one exported function.
extern "C" {
__attribute__((visibility("default"))) const wpg::modules::ImportCalls* wpgImportModuleCalls(void);
__attribute__((visibility("default"))) const wpg::modules::ContainerCalls* wpgContainerModuleCalls(void);
}

#endif
