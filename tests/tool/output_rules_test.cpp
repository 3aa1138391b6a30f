// The output rules as the tool follows them, one case per refusal: the
// target and its folder are left as they were, the status says whose
// mistake it was (2 a usage error, 1 a file that cannot be written), and a
// replaced file keeps its owner. Standard input counts as the file it comes
// from, and output that cannot be written fails the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/wpg_builder.h"
#include "tool/tool_run.h"

using wpgtest::Bytes;
using wpgtest::readFileBytes;
using wpgtest::TempDir;
using wpgtest::writeFileBytes;
using wpgtooltest::runWpg;
using wpgtooltest::ToolResult;

namespace {

const Bytes kOld = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

Bytes picture() { return wpgtooltest::bluePolylinePicture(); }
bool isWpg2(const Bytes& b) { return wpgtooltest::isWpg2File(b); }
std::vector<std::string> namesBeside(const TempDir& dir) { return wpgtooltest::namesBesideOutput(dir); }

// A folder with an input and one of each kind of target.
struct Targets {
    TempDir dir;
    std::string in = dir.file("in.wpg");
    Targets() {
        writeFileBytes(in, picture());
        ::symlink("in.wpg", dir.file("link.wpg").c_str());
        ::link(in.c_str(), dir.file("hard.wpg").c_str());
        writeFileBytes(dir.file("scan.wpg"), wpgtest::wpg1BitmapOnly());
        writeFileBytes(dir.file("picture.png"), picture()); // a WPG picture under a PNG name
        ::mkfifo(dir.file("fifo.wpg").c_str(), 0666);
        ::mkfifo(dir.file("fifo.png").c_str(), 0666);
        ::symlink("/dev/null", dir.file("device.wpg").c_str());
        ::mkdir(dir.file("folder.wpg").c_str(), 0755);
        writeFileBytes(dir.file("readonly.wpg"), kOld);
        ::chmod(dir.file("readonly.wpg").c_str(), 0444);
    }
    ~Targets() { ::chmod(dir.file("readonly.wpg").c_str(), 0600); }
    std::string q(const std::string& name) const { return wpgtooltest::quoted(dir.file(name)); }
};

TEST(ToolOutputRules, EveryRefusalLeavesEverythingAsItWas) {
    Targets t;
    const std::string in = wpgtooltest::quoted(t.in);
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"convert onto its input", "convert " + in + " " + t.q("in.wpg") + " --force", 2, "input itself"},
        {"convert onto a symbolic link to its input", "convert " + in + " " + t.q("link.wpg") + " --force", 2,
         "input itself"},
        {"convert onto a hard link to its input", "convert " + in + " " + t.q("hard.wpg") + " --force", 2,
         "input itself"},
        {"convert onto the file standard input comes from", "convert - " + t.q("hard.wpg") + " --force < " + in, 2,
         "input itself"},
        {"render onto the file standard input comes from", "render - --format png -o " + t.q("in.wpg") + " < " + in, 2,
         "input itself"},
        {"convert onto a WPG1 of bitmaps alone", "convert " + in + " " + t.q("scan.wpg"), 2, "--force"},
        {"render onto a WPG picture by another format's name", "render " + in + " --format png -o " + t.q("scan.wpg"),
         2, "does not end in .png"},
        {"render onto a WPG picture named as a PNG", "render " + in + " -o " + t.q("picture.png"), 2,
         "existing WPG picture"},
        {"convert to another format's name", "convert " + in + " " + t.q("picture.png"), 2, "does not end in .wpg"},
        {"convert to an extension alone", "convert " + in + " " + t.q(".wpg"), 2, "name before its extension"},
        {"render to an extension alone", "render " + in + " -o " + t.q(".png"), 2, "name before its extension"},
        {"render to another extension alone", "render " + in + " --format png -o " + t.q(".svg"), 2,
         "name before its extension"},
        {"convert onto a named pipe", "convert " + in + " " + t.q("fifo.wpg"), 1, "named pipe"},
        {"render onto a named pipe", "render " + in + " -o " + t.q("fifo.png"), 1, "named pipe"},
        {"convert onto a device", "convert " + in + " " + t.q("device.wpg") + " --force", 1, "a device"},
        {"convert onto a folder", "convert " + in + " " + t.q("folder.wpg") + " --force", 1, "a directory"},
        {"convert onto a read-only file", "convert " + in + " " + t.q("readonly.wpg") + " --force", 1, "not writable"},
    };
    const std::vector<std::string> before = namesBeside(t.dir);
    const Bytes scanBefore = readFileBytes(t.dir.file("scan.wpg"));
    const Bytes pngBefore = readFileBytes(t.dir.file("picture.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pipe opened to be read would block: `timeout` ends a tool that
        // waits, so a hang fails the case instead of the whole test.
        const ToolResult r = runWpg(t.dir,
                                    "--version >/dev/null && timeout 10 " +
                                        wpgtooltest::quoted(wpgtooltest::toolPath()) + " " + c.arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(namesBeside(t.dir), before);
    }
    EXPECT_EQ(readFileBytes(t.in), picture());
    EXPECT_EQ(readFileBytes(t.dir.file("scan.wpg")), scanBefore);
    EXPECT_EQ(readFileBytes(t.dir.file("picture.png")), pngBefore);
    ::chmod(t.dir.file("readonly.wpg").c_str(), 0600);
    EXPECT_EQ(readFileBytes(t.dir.file("readonly.wpg")), kOld);
}

// The pipe is refused from its type alone, with or without --force: the
// tool is done long before a second has passed.
TEST(ToolOutputRules, ANamedPipeTargetDoesNotHang) {
    Targets t;
    for (const char* force : {"", " --force"}) {
        SCOPED_TRACE(force);
        const ToolResult r =
            runWpg(t.dir,
                   "--version >/dev/null && timeout 2 " + wpgtooltest::quoted(wpgtooltest::toolPath()) + " convert " +
                       wpgtooltest::quoted(t.in) + " " + t.q("fifo.wpg") + force);
        EXPECT_EQ(r.status, 1) << "124 is the timeout's: " << r.err;
    }
}

TEST(ToolOutputRules, TwoConvertsOntoOneNewNameNeverBothSucceed) {
    TempDir dir;
    const std::string in = dir.file("in.wpg");
    writeFileBytes(in, picture());
    const std::string tool = wpgtooltest::quoted(wpgtooltest::toolPath());
    int bothSucceeded = 0;
    for (int round = 0; round < 20; ++round) {
        const std::string target = wpgtooltest::quoted(dir.file("new" + std::to_string(round) + ".wpg"));
        const std::string one = tool + " convert -q " + wpgtooltest::quoted(in) + " " + target + " 2>/dev/null";
        const ToolResult r =
            runWpg(dir,
                   "--version >/dev/null; (" + one + "; echo $? >" + wpgtooltest::quoted(dir.file("a")) + ") & (" +
                       one + "; echo $? >" + wpgtooltest::quoted(dir.file("b")) + ") & wait");
        const std::string a = wpgtooltest::slurp(dir.file("a")), b = wpgtooltest::slurp(dir.file("b"));
        ASSERT_FALSE(a.empty() || b.empty()) << r.err;
        if (a == "0\n" && b == "0\n") ++bothSucceeded;
        EXPECT_TRUE(a == "0\n" || b == "0\n") << "round " << round << ": " << a << b;
        EXPECT_TRUE(isWpg2(readFileBytes(dir.file("new" + std::to_string(round) + ".wpg"))));
    }
    EXPECT_EQ(bothSucceeded, 0);
}

// Root replacing another user's private picture gives it back to them.
TEST(ToolOutputRules, AReplacedFileKeepsItsOwner) {
    TempDir dir;
    const std::string in = dir.file("in.wpg"), target = dir.file("theirs.wpg");
    writeFileBytes(in, picture());
    writeFileBytes(target, wpgtest::wpg1BitmapOnly());
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 12345 : ::geteuid();
    ASSERT_EQ(::chown(target.c_str(), owner, static_cast<gid_t>(-1)), 0);
    const ToolResult r =
        runWpg(dir, "convert -q " + wpgtooltest::quoted(in) + " " + wpgtooltest::quoted(target) + " --force");
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(isWpg2(readFileBytes(target)));
}

TEST(ToolOutputRules, OutputThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    const std::string in = wpgtooltest::quoted(dir.file("in.wpg")), err = dir.file("err.txt");
    writeFileBytes(dir.file("in.wpg"), picture());
    const std::string twice = in + " " + in;
    const std::string commands[] = {" info " + twice, " info --json " + twice, " dump " + in, " dump --json " + in,
                                    " dump --records " + in};
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const int raw = std::system(
            (wpgtooltest::quoted(wpgtooltest::toolPath()) + command + " >/dev/full 2>" + wpgtooltest::quoted(err))
                .c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        EXPECT_NE(wpgtooltest::slurp(err).find("cannot write standard output"), std::string::npos)
            << wpgtooltest::slurp(err);
    }
}

// Standard input is read into memory under the byte budget of a file: an
// endless stream is refused after a bounded read, in words.
TEST(ToolOutputRules, AnEndlessStandardInputIsRefused) {
    TempDir dir;
    const ToolResult r = runWpg(dir, "info - < /dev/zero");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard input holds more than 268435456 bytes"), std::string::npos) << r.err;
    // A picture on standard input is read as from a file.
    writeFileBytes(dir.file("scan.wpg"), wpgtest::wpg1BitmapOnly());
    const ToolResult scan = runWpg(dir, "info - < " + wpgtooltest::quoted(dir.file("scan.wpg")));
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_NE(scan.out.find("picture of bitmaps alone"), std::string::npos) << scan.out;
}

} // namespace
