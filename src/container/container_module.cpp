// The container module's one exported function: the readers behind a
// record of plain calls, so that programs open libgsf and GIO only when
// they first read a container.
#include "modules/module_calls.h"
#include "wpg/result.h"

namespace {

int32_t readThroughModule(const uint8_t* bytes, uint64_t size, const wpg::ContainerBudget* budget,
                          wpg::ContainerListing* listing) {
    if (!budget || !listing) return FLT_ERR_INVALID_PARAMETER;
    return wpg::readContainer(bytes, size, *budget, listing);
}

constinit const wpg::modules::ContainerCalls kContainerCalls = {wpg::modules::kModuleInterface, WPG_MODULE_VERSION,
                                                                &readThroughModule};

} // namespace

extern "C" const wpg::modules::ContainerCalls* wpgContainerModuleCalls(void) { return &kContainerCalls; }
