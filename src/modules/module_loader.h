// Opening the import and container modules on first use. Each module is
// looked for beside libwpgkernel, by its full path there (never through
// LD_LIBRARY_PATH or the current folder), opened once per process however
// many threads ask at the same time, and never closed. When a module is
// missing or was built from other sources, the calls answer
// FLT_ERR_FILE_OPEN and say which file and why.
#ifndef WPG_MODULES_MODULE_LOADER_H
#define WPG_MODULES_MODULE_LOADER_H

#include <cstdint>
#include <string>

#include "modules/module_calls.h"

namespace wpg::modules {

// The module's calls, or nullptr with `problem` (when given) saying why.
const ImportCalls* importModule(std::string* problem);
const ContainerCalls* containerModule(std::string* problem);

// import::importImage through the import module.
int32_t importImage(const uint8_t* bytes, size_t size, const import::ImportOptions& options, VectorHandle* drawing,
                    std::string* problem);

// readContainer through the container module; when the module cannot be
// opened the listing is empty and its description says why.
int32_t readContainer(const uint8_t* bytes, uint64_t size, const ContainerBudget& budget, ContainerListing* listing);

} // namespace wpg::modules

#endif
