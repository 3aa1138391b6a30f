#include "modules/module_loader.h"

#include <dlfcn.h>
#include <limits.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

#include "wpg/result.h"

namespace wpg::modules {

namespace {

enum class ModuleId : uint8_t { Import, Container };

struct ModuleInfo {
    ModuleId id;
    const char* what; // in words, for messages
    const char* file; // beside libwpgkernel; the build names it
    const char* entry; // the exported function that answers the module's calls
};

constexpr ModuleInfo kModules[] = {
    {ModuleId::Import, "image import module", WPG_IMPORT_MODULE_FILE, "wpgImportModuleCalls"},
    {ModuleId::Container, "container module", WPG_CONTAINER_MODULE_FILE, "wpgContainerModuleCalls"},
};
static_assert(kModules[static_cast<int>(ModuleId::Container)].id == ModuleId::Container,
              "kModules lists the modules in their order");

constexpr size_t kProblemBytes = 1024;

// What opening one module came to; written once, under its once_flag, and
// only read after it.
struct ModuleSlot {
    std::once_flag once;
    void* entry = nullptr;
    char problem[kProblemBytes] = {};
};

constinit ModuleSlot gSlots[std::size(kModules)];

// The folder the program's libwpgkernel was loaded from: where the build
// and every install put the modules. Found by the kernel's file name
// rather than by the address of one of its functions, since a program
// that also links the kernel's code (a test, the GdkPixbuf loader) may
// answer such an address from its own copy.
bool kernelFolder(std::string* folder, char* problem) {
    void* kernel = dlopen(WPG_KERNEL_FILE, RTLD_LAZY | RTLD_NOLOAD);
    if (!kernel) {
        std::snprintf(problem, kProblemBytes, "this program has not loaded %s, beside which the modules are",
                      WPG_KERNEL_FILE);
        return false;
    }
    // The kernel was opened by its path, so that path fits PATH_MAX.
    char origin[PATH_MAX + 1] = {};
    const bool found = dlinfo(kernel, RTLD_DI_ORIGIN, origin) == 0 && origin[0] == '/';
    dlclose(kernel);
    if (!found) {
        std::snprintf(problem, kProblemBytes, "cannot tell which folder %s is in", WPG_KERNEL_FILE);
        return false;
    }
    folder->assign(origin);
    return true;
}

void openModule(const ModuleInfo& module, ModuleSlot* slot) {
    std::string path;
    if (!kernelFolder(&path, slot->problem)) return;
    path += '/';
    path += module.file;
    // Never closed: the libraries it brings (GLib among them) are not made
    // to be unloaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        std::snprintf(slot->problem, kProblemBytes, "cannot open the %s: %s", module.what, why ? why : path.c_str());
        return;
    }
    slot->entry = dlsym(handle, module.entry);
    if (!slot->entry)
        std::snprintf(slot->problem, kProblemBytes, "the %s %s has no %s", module.what, path.c_str(), module.entry);
}

void* moduleEntry(ModuleId id, std::string* problem) {
    const ModuleInfo& module = kModules[static_cast<int>(id)];
    ModuleSlot& slot = gSlots[static_cast<int>(id)];
    std::call_once(slot.once, openModule, module, &slot);
    if (!slot.entry && problem) *problem = slot.problem;
    return slot.entry;
}

// A module built from other sources than this program's is refused: its
// records may not be the ones this program reads.
template <typename Calls>
const Calls* checked(const Calls* calls, ModuleId id, std::string* problem) {
    if (calls && calls->interface == kModuleInterface && calls->version &&
        std::strcmp(calls->version, WPG_MODULE_VERSION) == 0)
        return calls;
    if (problem) {
        const ModuleInfo& module = kModules[static_cast<int>(id)];
        *problem = std::string("the ") + module.what + " " + module.file;
        if (calls && calls->interface != kModuleInterface)
            *problem += " offers calls of interface " + std::to_string(calls->interface) + ", not " +
                std::to_string(kModuleInterface);
        else
            *problem += std::string(" is of version ") + (calls && calls->version ? calls->version : "unknown") +
                ", not " + WPG_MODULE_VERSION;
    }
    return nullptr;
}

} // namespace

const ImportCalls* importModule(std::string* problem) {
    void* entry = moduleEntry(ModuleId::Import, problem);
    if (!entry) return nullptr;
    return checked(reinterpret_cast<decltype(&wpgImportModuleCalls)>(entry)(), ModuleId::Import, problem);
}

const ContainerCalls* containerModule(std::string* problem) {
    void* entry = moduleEntry(ModuleId::Container, problem);
    if (!entry) return nullptr;
    return checked(reinterpret_cast<decltype(&wpgContainerModuleCalls)>(entry)(), ModuleId::Container, problem);
}

int32_t importImage(const uint8_t* bytes, size_t size, const import::ImportOptions& options, VectorHandle* drawing,
                    std::string* problem) {
    std::string why;
    const ImportCalls* calls = importModule(&why);
    if (!calls) {
        if (problem) *problem = why;
        return FLT_ERR_FILE_OPEN;
    }
    char words[kProblemBytes] = {};
    const int32_t result = calls->importImage(bytes, size, &options, drawing, words, sizeof words);
    if (problem && words[0]) *problem = words;
    return result;
}

int32_t readContainer(const uint8_t* bytes, uint64_t size, const ContainerBudget& budget, ContainerListing* listing) {
    if (!listing) return FLT_ERR_INVALID_PARAMETER;
    std::string why;
    const ContainerCalls* calls = containerModule(&why);
    if (!calls) {
        *listing = ContainerListing{};
        std::snprintf(listing->description, sizeof listing->description, "%s", why.c_str());
        return FLT_ERR_FILE_OPEN;
    }
    return calls->readContainer(bytes, size, &budget, listing);
}

} // namespace wpg::modules
