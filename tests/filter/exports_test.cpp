// Hosts resolve the entry points fltInfo, fltLoad and fltSave (and tools the
// words of a refused save, fltLastSaveFailure); anything else the library
// exports (standard library template instances, internal helpers) can clash
// with a host's own symbols.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string filterLibraryPath() {
    const char* binary = std::getenv("WPG_BINARY_DIR");
    return std::string(binary ? binary : "build") + "/lib/libwpgfilter.so";
}

struct Symbol {
    char type;
    std::string name;
    std::string version; // "@@NODE" for the default version, empty for none
};

// Defined dynamic symbols, as `nm -D --defined-only` lists them.
std::vector<Symbol> definedDynamicSymbols(const std::string& library) {
    std::vector<Symbol> symbols;
    const std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string address, type, name;
        if (!(in >> address >> type >> name) || type.size() != 1) continue;
        const size_t at = name.find('@');
        const std::string version = at == std::string::npos ? std::string() : name.substr(at);
        symbols.push_back({type[0], name.substr(0, at), version});
    }
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command << " failed";
    return symbols;
}

bool isFunction(char type) {
    // Text (T/t), weak (W/w, what template instances become) and indirect
    // functions (i).
    return type == 'T' || type == 't' || type == 'W' || type == 'w' || type == 'i';
}

TEST(FilterExports, ExactlyTheEntryPoints) {
    const std::string library = filterLibraryPath();
    ASSERT_EQ(std::system(("test -f '" + library + "'").c_str()), 0) << library << " is missing";
    std::set<std::string> functions;
    std::set<std::string> others;
    for (const Symbol& s : definedDynamicSymbols(library)) {
        // The version script's node itself is an absolute symbol.
        if (s.type == 'A' && s.name == "WPGFILTER_0") continue;
        if (isFunction(s.type)) {
            functions.insert(s.name);
            // Each entry point carries the library's version node, so a later
            // incompatible change can keep the old entry points beside it.
            EXPECT_EQ(s.version, "@@WPGFILTER_0") << s.name;
        } else {
            others.insert(s.name);
        }
    }
    EXPECT_EQ(functions, (std::set<std::string>{"fltInfo", "fltLoad", "fltSave", "fltLastSaveFailure"}));
    // Data symbols would be state shared with the host; none are expected.
    EXPECT_TRUE(others.empty()) << "exported data: " << *others.begin();
}

} // namespace
