// Running build/bin/wpg as a user does, for the tool's tests: a command
// line through the shell, its exit status, stdout and stderr.
#ifndef WPG_TEST_TOOL_RUN_H
#define WPG_TEST_TOOL_RUN_H

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/wpg_builder.h"

namespace wpgtooltest {

inline std::string toolPath() {
    const char* binary = std::getenv("WPG_BINARY_DIR");
    return std::string(binary ? binary : "build") + "/bin/wpg";
}

inline std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

// `arguments` are pasted into a shell command line: quote file names.
inline ToolResult runWpg(const wpgtest::TempDir& dir, const std::string& arguments) {
    const std::string out = dir.file(".stdout"), err = dir.file(".stderr");
    const std::string command = quoted(toolPath()) + " " + arguments + " >" + quoted(out) + " 2>" + quoted(err);
    ToolResult r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

} // namespace wpgtooltest

#endif
