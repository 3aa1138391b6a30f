// What a user meets before and around the tool: the packages each make
// target installs, and the batch progress line on a narrow terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/wpg_builder.h"
#include "tool/tool_run.h"

using wpgtest::TempDir;
using wpgtooltest::quoted;
using wpgtooltest::slurp;

namespace {

// Without WPG_SOURCE_DIR the tests must be started from the source folder, or the script is not
// found.
std::string sourceDir() {
    const char* dir = std::getenv("WPG_SOURCE_DIR");
    return dir ? dir : ".";
}

// The packages `scripts/install-deps --list TARGET` names; `status` gets
// the script's exit status.
std::vector<std::string> packagesOf(const TempDir& dir, const std::string& target, int* status) {
    // Each call's shell redirection overwrites this file, so the names are read back before the
    // function returns.
    const std::string out = dir.file("packages.txt");
    const int raw = std::system(
        (quoted(sourceDir() + "/scripts/install-deps") + " --list " + target + " > " + quoted(out) + " 2>/dev/null")
            .c_str());
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::vector<std::string> names;
    std::istringstream lines(slurp(out));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

bool has(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

TEST(InstallDeps, EachTargetInstallsOnlyWhatItNeeds) {
    TempDir dir;
    int status = 0;
    const std::vector<std::string> build = packagesOf(dir, "build", &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(has(build, "libcairo2-dev"));
    ASSERT_TRUE(has(build, "libpng-dev"));
    struct Case {
        const char* target;
        bool tests, clang, multilib;
    };
    // `tests` stands for both libgtest-dev and libbenchmark-dev. Each flag is compared for
    // equality, so a package that a target does not need fails the test just as a missing one
    // does.
    const Case cases[] = {
        {"build", false, false, false},
        {"test", true, false, false},
        {"fuzz", false, true, false},
        {"ci", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::vector<std::string> packages = packagesOf(dir, c.target, &status);
        ASSERT_EQ(status, 0);
        // The build packages are the base of every target, so each list must contain them all.
        for (const std::string& p : build) EXPECT_TRUE(has(packages, p)) << p;
        EXPECT_EQ(has(packages, "libgtest-dev"), c.tests);
        EXPECT_EQ(has(packages, "libbenchmark-dev"), c.tests);
        EXPECT_EQ(has(packages, "clang"), c.clang);
        EXPECT_EQ(has(packages, "g++-multilib"), c.multilib);
    }
    // An unknown target must end with status 2, and its list is ignored.
    packagesOf(dir, "everything", &status);
    EXPECT_EQ(status, 2);
}

// script(1) gives the tool a terminal of 30 columns; no line it draws may
// reach the last column, or the terminal would wrap and scroll it.
TEST(BatchProgress, TheLineIsCutToANarrowTerminal) {
    TempDir dir;
    std::string inputs;
    // The first name alone has 37 characters, more than the 30 columns, so a line showing it in
    // full could not fit.
    for (const char* name : {"a-picture-with-a-rather-long-name.wpg", "b.wpg", "c.wpg"}) {
        wpgtest::ByteWriter points;
        points.u16(0x8000).u16(2).i16(0).i16(0).i16(100).i16(100);
        wpgtest::writeFileBytes(
            dir.file(name),
            wpgtest::Wpg2Builder().startWpg().formSettings().record(0x15, points.bytes).endWpg().finish());
        inputs += " " + quoted(dir.file(name));
    }
    const std::string screen = dir.file("screen.txt");
    // stty sets the size of the terminal that script opens, so it must run before the tool. This
    // whole command is quoted once more below, because script passes it to a shell of its own.
    const std::string inner = "stty cols 30 rows 10; " + quoted(wpgtooltest::toolPath()) + " render -w 16" + inputs +
        " --out-dir " + quoted(dir.file("out"));
    // With -e, script returns the status of the command it ran, so 0 here also means that the
    // render succeeded.
    ASSERT_EQ(std::system(("script -qec " + quoted(inner) + " /dev/null > " + quoted(screen)).c_str()), 0);
    const std::string text = slurp(screen);
    size_t drawn = 0;
    size_t start = 0;
    // The loop goes one step past the end so that the last piece, which may have no line break
    // after it, is checked too.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        std::string segment = text.substr(start, i - start);
        start = i + 1;
        // The erase sequence takes no column on the screen, so it and what follows it are cut off
        // before the length is measured.
        const size_t erase = segment.find("\033[K");
        if (erase != std::string::npos) segment.erase(erase);
        if (segment.rfind("[", 0) == 0) {
            ++drawn;
            // 30 columns less the last one leave 29.
            EXPECT_LE(segment.size(), 29u) << segment;
        }
    }
    // Without this the test would pass if no progress line had been drawn at all. Three is one for
    // each input.
    EXPECT_GE(drawn, 3u) << "the progress line was drawn: " << text;
}

} // namespace
