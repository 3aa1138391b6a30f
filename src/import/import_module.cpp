// The import module's one exported function: the decoders behind a record
// of plain calls, so that programs open libpng's, libjpeg's and librsvg's
// stack only when they first import a picture.
#include <cstdio>
#include <string>

#include "modules/module_calls.h"
#include "wpg/result.h"

namespace {

int32_t importThroughModule(const uint8_t* bytes, size_t size, const wpg::import::ImportOptions* options,
                            VectorHandle* drawing, char* problem, size_t problemBytes) {
    if (problem && problemBytes > 0) problem[0] = '\0';
    if (!options) return FLT_ERR_INVALID_PARAMETER;
    try {
        std::string words;
        const int32_t result = wpg::import::importImage(bytes, size, *options, drawing, &words);
        if (problem && problemBytes > 0) std::snprintf(problem, problemBytes, "%s", words.c_str());
        return result;
    } catch (...) {
        // Only the problem's words allocate through the C++ library.
        return FLT_ERR_NO_MEMORY;
    }
}

constinit const wpg::modules::ImportCalls kImportCalls = {wpg::modules::kModuleInterface, WPG_MODULE_VERSION,
                                                          &importThroughModule};

} // namespace

extern "C" const wpg::modules::ImportCalls* wpgImportModuleCalls(void) { return &kImportCalls; }
