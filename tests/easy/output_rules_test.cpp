// wpgConvertFile writes by the tool's output rules: every refusal comes
// before the source is read, leaves the target and its folder as they were
// and says which rule; a new name is claimed by one writer only; a replaced
// file keeps its owner, group and mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/wpg_builder.h"
#include "wpg/easy.h"

namespace {

using wpgtest::Bytes;
using wpgtest::readFileBytes;
using wpgtest::TempDir;
using wpgtest::writeFileBytes;

const Bytes kOld = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

Bytes wpg1Rectangle() {
    wpgtest::Wpg1Builder b;
    b.start(1000, 500);
    b.record(0x07, wpgtest::ByteWriter().i16(0).i16(0).i16(1000).i16(500).bytes);
    b.end();
    return b.finish();
}

bool isWpg2(const Bytes& b) { return b.size() > 26 && b[0] == 0xFF && b[1] == 'W' && b[10] == 2; }

WpgProblem lastProblem() {
    WpgProblem p;
    EXPECT_EQ(wpgLastProblem(&p), FLT_SUCCESS);
    return p;
}

// Runs wpgConvertFile in a child, so that a target that blocks (a named
// pipe opened for reading) cannot hang the test: the child's result, kind
// and whether it finished within `seconds`.
struct ChildConvert {
    bool finished = false;
    int32_t code = 0;
    int32_t kind = -1;
};

ChildConvert convertInChild(const std::string& source, const std::string& target, uint32_t flags, int seconds) {
    int pipeEnds[2];
    ChildConvert result;
    if (::pipe(pipeEnds) != 0) return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        int32_t answer[2] = {wpgConvertFile(source.c_str(), target.c_str(), flags), 0};
        WpgProblem p;
        wpgLastProblem(&p);
        answer[1] = p.kind;
        if (::write(pipeEnds[1], answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(pipeEnds[0]);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int32_t answer[2] = {0, -1};
    result.finished = ::read(pipeEnds[0], answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
    result.code = answer[0];
    result.kind = answer[1];
    ::close(pipeEnds[0]);
    return result;
}

TEST(EasyOutputRules, EveryRefusalLeavesTheTargetAndSaysWhy) {
    struct Case {
        const char* name;
        const char* target; // in the case's folder
        int32_t code, kind;
    };
    const Case cases[] = {
        {"the input itself", "in.wpg", FLT_ERR_FILE_CREATE, WPG_PROBLEM_TARGET_IS_INPUT},
        {"a symbolic link to the input", "link.wpg", FLT_ERR_FILE_CREATE, WPG_PROBLEM_TARGET_IS_INPUT},
        {"a hard link to the input", "hard.wpg", FLT_ERR_FILE_CREATE, WPG_PROBLEM_TARGET_IS_INPUT},
        {"an existing WPG2 picture", "picture.wpg", FLT_ERR_FILE_CREATE, WPG_PROBLEM_TARGET_IS_PICTURE},
        {"an existing WPG1 of bitmaps alone", "scan.wpg", FLT_ERR_FILE_CREATE, WPG_PROBLEM_TARGET_IS_PICTURE},
        {"a named pipe", "fifo.wpg", FLT_ERR_FILE_CREATE, WPG_PROBLEM_TARGET_IS_SPECIAL},
        {"a device", "device.wpg", FLT_ERR_FILE_CREATE, WPG_PROBLEM_TARGET_IS_SPECIAL},
        {"a folder", "folder.wpg", FLT_ERR_FILE_CREATE, WPG_PROBLEM_TARGET_IS_DIRECTORY},
        {"a read-only file", "readonly.wpg", FLT_ERR_FILE_CREATE, WPG_PROBLEM_TARGET_READ_ONLY},
        {"a name of another format", "picture.png", FLT_ERR_INVALID_PARAMETER, WPG_PROBLEM_WRONG_EXTENSION},
        {"a name without extension", "picture", FLT_ERR_INVALID_PARAMETER, WPG_PROBLEM_WRONG_EXTENSION},
        {"a missing folder", "missing/new.wpg", FLT_ERR_FILE_CREATE, WPG_PROBLEM_TARGET_UNWRITABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string in = dir.file("in.wpg");
        writeFileBytes(in, wpg1Rectangle());
        ASSERT_EQ(::symlink("in.wpg", dir.file("link.wpg").c_str()), 0);
        ASSERT_EQ(::link(in.c_str(), dir.file("hard.wpg").c_str()), 0);
        writeFileBytes(dir.file("picture.wpg"), wpgtest::Wpg2Builder().startWpg().formSettings().endWpg().finish());
        writeFileBytes(dir.file("scan.wpg"), wpgtest::wpg1BitmapOnly());
        ASSERT_EQ(::mkfifo(dir.file("fifo.wpg").c_str(), 0666), 0);
        // The system's null device, reached through a link in the folder.
        ASSERT_EQ(::symlink("/dev/null", dir.file("device.wpg").c_str()), 0);
        ASSERT_EQ(::mkdir(dir.file("folder.wpg").c_str(), 0755), 0);
        writeFileBytes(dir.file("readonly.wpg"), kOld);
        ASSERT_EQ(::chmod(dir.file("readonly.wpg").c_str(), 0444), 0);
        writeFileBytes(dir.file("picture.png"), kOld);
        const std::vector<std::string> before = wpgtest::namesIn(dir.path());
        const std::string target = dir.file(c.target);
        const Bytes targetBefore = std::string(c.name) == "a folder" || std::string(c.name) == "a named pipe" ||
                std::string(c.name) == "a device" || std::string(c.name) == "a missing folder"
            ? Bytes{}
            : readFileBytes(target);

        const ChildConvert r = convertInChild(in, target, 0, 10);
        ASSERT_TRUE(r.finished) << "the conversion did not return";
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(wpgtest::namesIn(dir.path()), before) << "nothing created or removed";
        if (!targetBefore.empty()) {
            EXPECT_EQ(readFileBytes(target), targetBefore);
        }
        EXPECT_TRUE(isWpg2(wpgtest::readFileBytes(in)) == false) << "the input is untouched";

        // In this process too, with the words.
        if (std::string(c.name) != "a named pipe") {
            EXPECT_EQ(wpgConvertFile(in.c_str(), target.c_str(), 0), c.code);
            const WpgProblem p = lastProblem();
            EXPECT_EQ(p.kind, c.kind);
            EXPECT_NE(std::string(p.text).find(target), std::string::npos) << p.text;
        }
        ::chmod(dir.file("readonly.wpg").c_str(), 0600);
    }
}

// The named pipe is refused from its type alone: the call returns at once,
// well within the second a user would wait.
TEST(EasyOutputRules, ANamedPipeIsNeverOpened) {
    TempDir dir;
    const std::string in = dir.file("in.wpg"), fifo = dir.file("fifo.wpg");
    writeFileBytes(in, wpg1Rectangle());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    for (const uint32_t flags : {0u, static_cast<uint32_t>(WPG_CONVERT_OVERWRITE)}) {
        const ChildConvert r = convertInChild(in, fifo, flags, 1);
        ASSERT_TRUE(r.finished) << "flags " << flags << ": still waiting after a second";
        EXPECT_EQ(r.kind, WPG_PROBLEM_TARGET_IS_SPECIAL);
    }
}

// A disk that takes no more (here a file size limit, which fails writes with
// EFBIG as a full disk fails them with ENOSPC) is the target's fault, with
// the system's reason, and leaves nothing behind.
TEST(EasyOutputRules, AFailingDiskIsTheTargetsFaultInTheSystemsWords) {
    TempDir dir;
    const std::string in = dir.file("in.wpg"), target = dir.file("out.wpg");
    writeFileBytes(in, wpg1Rectangle());
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const sighandler_t handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 20; // past the file's header, short of its records
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t code = wpgConvert(in.c_str(), target.c_str());
    const WpgProblem problem = lastProblem();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    ::signal(SIGXFSZ, handler);
    EXPECT_EQ(code, FLT_ERR_FILE_WRITE);
    EXPECT_EQ(problem.kind, WPG_PROBLEM_TARGET_UNWRITABLE);
    EXPECT_EQ(problem.systemError, EFBIG);
    EXPECT_NE(std::string(problem.text).find(std::strerror(EFBIG)), std::string::npos) << problem.text;
    EXPECT_NE(std::string(problem.text).find(target), std::string::npos) << problem.text;
    EXPECT_EQ(wpgtest::namesIn(dir.path()), std::vector<std::string>{"in.wpg"});
    ASSERT_EQ(wpgConvert(in.c_str(), target.c_str()), FLT_SUCCESS) << "the limit is gone";
    EXPECT_EQ(lastProblem().kind, WPG_PROBLEM_NONE);
}

TEST(EasyOutputRules, AnExistingPictureIsReplacedOnlyWhenAsked) {
    TempDir dir;
    const std::string in = dir.file("in.wpg"), target = dir.file("scan.wpg");
    writeFileBytes(in, wpg1Rectangle());
    writeFileBytes(target, wpgtest::wpg1BitmapOnly());
    EXPECT_EQ(wpgConvert(in.c_str(), target.c_str()), FLT_ERR_FILE_CREATE);
    EXPECT_EQ(readFileBytes(target), wpgtest::wpg1BitmapOnly());
    ASSERT_EQ(wpgConvertFile(in.c_str(), target.c_str(), WPG_CONVERT_OVERWRITE), FLT_SUCCESS);
    EXPECT_TRUE(isWpg2(readFileBytes(target)));
    EXPECT_EQ(lastProblem().kind, WPG_PROBLEM_NONE);
    // A file of that name that is no picture is the caller's to replace.
    writeFileBytes(target, kOld);
    EXPECT_EQ(wpgConvert(in.c_str(), target.c_str()), FLT_SUCCESS);
    EXPECT_EQ(wpgConvertFile(in.c_str(), target.c_str(), 64), FLT_ERR_INVALID_PARAMETER) << "an unknown flag";
}

// Two writers racing for one new name: in every round exactly one makes it,
// the other is refused and the file is one whole picture.
TEST(EasyOutputRules, ANewNameIsClaimedByOneWriter) {
    TempDir dir;
    const std::string in = dir.file("in.wpg");
    writeFileBytes(in, wpg1Rectangle());
    for (int round = 0; round < 40; ++round) {
        const std::string target = dir.file("new" + std::to_string(round) + ".wpg");
        std::atomic<int> ready{0};
        int32_t codes[2] = {0, 0};
        int32_t kinds[2] = {-1, -1};
        std::vector<std::thread> writers;
        for (int w = 0; w < 2; ++w) {
            writers.emplace_back([&, w] {
                ready.fetch_add(1);
                while (ready.load() < 2) {}
                codes[w] = wpgConvert(in.c_str(), target.c_str());
                WpgProblem p;
                wpgLastProblem(&p);
                kinds[w] = p.kind;
            });
        }
        for (std::thread& t : writers) t.join();
        SCOPED_TRACE(round);
        EXPECT_EQ((codes[0] == FLT_SUCCESS) + (codes[1] == FLT_SUCCESS), 1);
        for (int w = 0; w < 2; ++w) {
            if (codes[w] != FLT_SUCCESS) {
                EXPECT_TRUE(kinds[w] == WPG_PROBLEM_TARGET_TAKEN || kinds[w] == WPG_PROBLEM_TARGET_IS_PICTURE)
                    << kinds[w];
            }
        }
        EXPECT_TRUE(isWpg2(readFileBytes(target)));
    }
    // No temporary is left beside the outputs.
    for (const std::string& name : wpgtest::namesIn(dir.path())) EXPECT_NE(name[0], '.') << name;
}

// Root replacing another user's private file gives it back to that user.
TEST(EasyOutputRules, AReplacedFileKeepsOwnerGroupAndMode) {
    TempDir dir;
    const std::string in = dir.file("in.wpg"), target = dir.file("theirs.wpg");
    writeFileBytes(in, wpg1Rectangle());
    writeFileBytes(target, kOld);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 12345 : ::geteuid();
    const gid_t group = root ? 23456 : ::getegid();
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    ASSERT_EQ(wpgConvert(in.c_str(), target.c_str()), FLT_SUCCESS);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(isWpg2(readFileBytes(target)));
}

} // namespace
