// What wpg convert does to the file it writes, run as a user runs it:
// links, modes and groups survive, special files and read-only files are
// refused before any work, long names save, and an interrupted save leaves
// the old file whole with no temporary beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/wpg_builder.h"
#include "tool/tool_run.h"

using wpgtest::Bytes;
using wpgtest::namesIn;
using wpgtest::readFileBytes;
using wpgtest::TempDir;
using wpgtest::writeFileBytes;
using wpgtooltest::quoted;
using wpgtooltest::runWpg;

namespace {

const Bytes kOld = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

Bytes picture() { return wpgtooltest::bluePolylinePicture(); }
bool isWpg2(const Bytes& b) { return wpgtooltest::isWpg2File(b); }
std::vector<std::string> namesBeside(const TempDir& dir) { return wpgtooltest::namesBesideOutput(dir); }

mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(OutputTargets, ConvertFollowsLinksAndKeepsModeAndGroup) {
    TempDir dir;
    const std::string in = dir.file("in.wpg");
    writeFileBytes(in, picture());
    const std::string real = dir.file("real.wpg"), link = dir.file("link.wpg");
    writeFileBytes(real, kOld);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const gid_t group = geteuid() == 0 ? getegid() + 777 : getegid();
    ASSERT_EQ(::chown(real.c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::symlink("real.wpg", link.c_str()), 0);

    const auto r = runWpg(dir, "convert " + quoted(in) + " " + quoted(link) + " --force");
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_TRUE(isWpg2(readFileBytes(real))) << "the file it names gets the picture";
    EXPECT_EQ(modeOf(real), 0640u);
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(namesBeside(dir), (std::vector<std::string>{"in.wpg", "link.wpg", "real.wpg"}));
}

// Special files are refused before the input is even read; the FIFO is
// never opened (an open for writing would block the tool for ever).
TEST(OutputTargets, SpecialFilesAndReadOnlyFilesAreRefusedAtOnce) {
    struct Case {
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {"fifo", "named pipe"},       {"device", "a device"},        {"folder", "a directory"},
        {"mode 000", "not writable"}, {"mode 0444", "not writable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string in = dir.file("in.wpg"), out = dir.file("target.wpg");
        writeFileBytes(in, picture());
        const std::string name = c.name;
        if (name == "fifo") {
            ASSERT_EQ(::mkfifo(out.c_str(), 0666), 0);
        } else if (name == "device") {
            // A node with the numbers of the system's "full" device, in the
            // test's own folder; only root may make one.
            if (::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
                ASSERT_NE(geteuid(), 0u);
                continue;
            }
        } else if (name == "folder") {
            ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
        } else {
            writeFileBytes(out, kOld);
            ASSERT_EQ(::chmod(out.c_str(), name == "mode 000" ? 0000 : 0444), 0);
        }
        const std::vector<std::string> before = namesBeside(dir);
        const auto r = runWpg(dir, "convert " + quoted(in) + " " + quoted(out) + " --force");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
        EXPECT_EQ(namesBeside(dir), before);
        if (name.rfind("mode", 0) == 0) {
            ::chmod(out.c_str(), 0600);
            EXPECT_EQ(readFileBytes(out), kOld);
        }
    }
}

TEST(OutputTargets, NamesOfUpTo255BytesSave) {
    for (const size_t length : {size_t{239}, size_t{250}, size_t{255}}) {
        SCOPED_TRACE(length);
        TempDir dir;
        const std::string in = dir.file("in.wpg");
        writeFileBytes(in, picture());
        const std::string out = dir.file(std::string(length - 4, 'x') + ".wpg");
        writeFileBytes(out, kOld);
        const auto r = runWpg(dir, "convert " + quoted(in) + " " + quoted(out) + " --force");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(isWpg2(readFileBytes(out)));
        EXPECT_EQ(namesBeside(dir).size(), 2u);
    }
}

// The kernel's test hook stops the tool with its complete temporary on disk,
// just before the rename; the test then interrupts it there.
TEST(OutputTargets, AnInterruptedSaveLeavesTheOldFileAndNoTemporary) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const std::string in = dir.file("in.wpg"), out = dir.file("out.wpg");
        writeFileBytes(in, picture());
        writeFileBytes(out, kOld);
        const pid_t child = wpgtooltest::startStoppedBeforeRename({"convert", in, out, "--force"});
        ASSERT_GT(child, 0) << "the hook did not stop the save";
        EXPECT_EQ(namesIn(dir.path()).size(), 3u) << "in, out and the temporary";
        EXPECT_EQ(readFileBytes(out), kOld);
        EXPECT_EQ(wpgtooltest::interruptStopped(child, signal), signal);
        EXPECT_EQ(readFileBytes(out), kOld);
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"in.wpg", "out.wpg"}));
    }
}

} // namespace
