// Replacing a file through the imaging kernel: which targets are refused
// before anything is opened, what the replacement keeps of the old file,
// and that no path ever leaves the old file damaged or a temporary behind.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "support/wpg_builder.h"
#include "wpg/imaging.h"

using wpgtest::Bytes;
using wpgtest::namesIn;
using wpgtest::readFileBytes;
using wpgtest::TempDir;
using wpgtest::writeFileBytes;

namespace {

// Longer than kNew, so new bytes written over the old file in place would leave a tail of five old
// bytes, which the whole-file comparisons would catch.
const Bytes kOld = {1, 2, 3, 4, 5, 6, 7, 8};
const Bytes kNew = {'n', 'e', 'w'};

// Begin, write kNew, commit: the commit's answer (or the begin's problem
// kind, negated, when the begin refused).
int32_t replaceWith(const std::string& target, const Bytes& bytes, ImgReplaceProblem* problem) {
    // `problem` must not be null here, though imgBeginReplace itself accepts null: the next line
    // reads the kind from it.
    const ImgFile file = imgBeginReplace(target.c_str(), problem);
    if (file == -1) return -problem->kind;
    // A short count is treated as a failure as well. Abandoning first gives up the handle and the
    // temporary, so a failed write leaves nothing behind for the caller to clean up.
    if (imgWriteFile(file, bytes.data(), static_cast<int32_t>(bytes.size())) != static_cast<int32_t>(bytes.size())) {
        imgAbandonReplace(file);
        return FLT_ERR_FILE_WRITE;
    }
    return imgCommitReplace(file, problem);
}

// Drops the file type and keeps the permission, set-id and sticky bits. A failed stat gives 0, the
// same answer as for a file with mode 0000.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Uses lstat because stat would follow the link and describe the file behind it.
bool isSymlink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(ReplaceFile, NewAndExistingRegularFiles) {
    struct Case {
        const char* name;
        bool exists;
        mode_t oldMode;
    };
    // The old mode of 0 for the new file is not used. The write-only row shows that replacing a
    // file does not need permission to read it.
    const Case cases[] = {
        {"new file", false, 0},          {"private file", true, 0600},    {"group-readable file", true, 0640},
        {"executable file", true, 0755}, {"write-only file", true, 0200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("picture.wpg");
        if (c.exists) {
            writeFileBytes(target, kOld);
            ASSERT_EQ(::chmod(target.c_str(), c.oldMode), 0);
        }
        ImgReplaceProblem problem{};
        EXPECT_EQ(replaceWith(target, kNew, &problem), FLT_SUCCESS);
        EXPECT_EQ(problem.kind, IMG_REPLACE_OK);
        if (c.exists) {
            // Has to come before the chmod below, which overwrites the mode being checked.
            EXPECT_EQ(modeOf(target), c.oldMode);
        }
        // The write-only file has mode 0200, which its owner cannot open for reading unless root,
        // so the mode is widened before the contents are compared.
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        EXPECT_EQ(readFileBytes(target), kNew);
        // The folder holds nothing but the target, so the temporary has been renamed away rather
        // than copied and left.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"picture.wpg"});
    }
}

TEST(ReplaceFile, TheTemporaryIsPrivateUntilItTakesTheOldMode) {
    TempDir dir;
    const std::string target = dir.file("secret.wpg");
    writeFileBytes(target, kOld);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // The caller may pass null when it does not want to know why a replacement was refused.
    const ImgFile file = imgBeginReplace(target.c_str(), nullptr);
    ASSERT_NE(file, -1);
    const std::vector<std::string> names = namesIn(dir.path());
    // The temporary stands in the target's own folder, so the final rename stays within one file
    // system, where it can swap the files in one step.
    ASSERT_EQ(names.size(), 2u);
    // Takes whichever name is not the target's, so the test depends neither on how temporaries are
    // named nor on the order of the listing.
    const std::string temporary = dir.file(names[0] == "secret.wpg" ? names[1] : names[0]);
    // The target has 0640, yet the temporary must not be readable by the group while it is being
    // written.
    EXPECT_EQ(modeOf(temporary), 0600u);
    EXPECT_EQ(imgAbandonReplace(file), FLT_SUCCESS);
    // Until a commit the target is untouched, so after giving up it still holds the old bytes.
    EXPECT_EQ(readFileBytes(target), kOld);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"secret.wpg"});
}

TEST(ReplaceFile, KeepsTheOldGroup) {
    TempDir dir;
    const std::string target = dir.file("shared.wpg");
    writeFileBytes(target, kOld);
    // Root may give the file any group; anyone else one of their own.
    gid_t other = getegid();
    if (geteuid() == 0) {
        // Root may set a group by number alone, so the group need not exist on the system. It just
        // has to differ from the one a new file would get by default.
        other = getegid() + 4242;
    } else {
        gid_t groups[64];
        // Answers -1 if there are more than 64 groups. Then the loop does not run and `other`
        // stays the effective group, as it does for a user with no second group; the test then
        // checks merely that the group is unchanged.
        const int n = getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != getegid()) other = groups[i];
    }
    // An owner of -1 tells chown to leave the owner alone and change just the group.
    ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), other), 0);
    ImgReplaceProblem problem{};
    ASSERT_EQ(replaceWith(target, kNew, &problem), FLT_SUCCESS);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, other);
    EXPECT_EQ(readFileBytes(target), kNew);
}

TEST(ReplaceFile, SymbolicLinksAreFollowedAndStayLinks) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link name -> what it holds
        const char* target; // name given to the service
        const char* replaced; // the file that gets the bytes
        bool existed;
    };
    // The links hold relative names, which count from the folder of the link and not from the
    // working directory. In the chain, a.wpg leads to b.wpg and that to sub/real.wpg, where the
    // new bytes must arrive.
    const Case cases[] = {
        {"relative link", {{"link.wpg", "real.wpg"}}, "link.wpg", "real.wpg", true},
        {"chain of links", {{"a.wpg", "b.wpg"}, {"b.wpg", "sub/real.wpg"}}, "a.wpg", "sub/real.wpg", true},
        {"link into a subfolder", {{"link.wpg", "sub/real.wpg"}}, "link.wpg", "sub/real.wpg", true},
        {"dangling link", {{"link.wpg", "sub/made.wpg"}}, "link.wpg", "sub/made.wpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Made for each row, also where the file lies outside it, so that its entries can be
        // counted at the end.
        ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
        // The dangling link skips this: its file does not exist, and the replacement has to create
        // it in `sub` through the link.
        if (c.existed) writeFileBytes(dir.file(c.replaced), kOld);
        for (const auto& [link, holds] : c.links) ASSERT_EQ(::symlink(holds.c_str(), dir.file(link).c_str()), 0);
        ImgReplaceProblem problem{};
        EXPECT_EQ(replaceWith(dir.file(c.target), kNew, &problem), FLT_SUCCESS);
        // Renaming the temporary onto the name given would have put a regular file in the link's
        // place.
        for (const auto& [link, holds] : c.links) EXPECT_TRUE(isSymlink(dir.file(link))) << link;
        EXPECT_EQ(readFileBytes(dir.file(c.replaced)), kNew);
        EXPECT_EQ(readFileBytes(dir.file(c.target)), kNew);
        // Nothing left beside the file that was replaced.
        EXPECT_EQ(namesIn(dir.file("sub")).size(), std::string(c.replaced).rfind("sub/", 0) == 0 ? 1u : 0u);
    }
}

TEST(ReplaceFile, ALoopOfLinksIsRefused) {
    TempDir dir;
    ASSERT_EQ(::symlink("b", dir.file("a").c_str()), 0);
    ASSERT_EQ(::symlink("a", dir.file("b").c_str()), 0);
    ImgReplaceProblem problem{};
    // Each link leads to the other, so following them never reaches a file. The search has to give
    // up with ELOOP instead of running on.
    EXPECT_EQ(imgBeginReplace(dir.file("a").c_str(), &problem), -1);
    EXPECT_EQ(problem.kind, IMG_REPLACE_SYSTEM);
    EXPECT_EQ(problem.systemError, ELOOP);
    // The refusal comes before a temporary is made, so the two links are still the sole entries.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a", "b"}));
}

// Each special file is made in a temporary folder; none of the system's own
// nodes is touched. The service must refuse them without opening them: an
// open of the FIFO for writing would block this test for ever.
TEST(ReplaceFile, OnlyRegularFilesAreReplaced) {
    struct Case {
        const char* name;
        int32_t kind;
    };
    const Case cases[] = {
        {"fifo", IMG_REPLACE_FIFO},     {"folder", IMG_REPLACE_DIRECTORY},  {"socket", IMG_REPLACE_SOCKET},
        {"device", IMG_REPLACE_DEVICE}, {"link to fifo", IMG_REPLACE_FIFO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("target");
        const std::string name = c.name;
        // Stays -1 except in the socket row, which tells the end of the loop whether there is
        // something to close.
        int socketFd = -1;
        if (name == "fifo") {
            ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
        } else if (name == "link to fifo") {
            ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
            // The expected kind is that of the FIFO and not of a link: the check must look at what
            // the name finally leads to.
            ASSERT_EQ(::symlink("pipe", target.c_str()), 0);
        } else if (name == "folder") {
            ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
        } else if (name == "socket") {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(socketFd, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path is a short fixed array. The strict comparison leaves room for the
            // terminating zero that strcpy adds, so a long temporary folder stops the test here
            // instead of overrunning the array.
            ASSERT_LT(target.size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, target.c_str());
            // It is bind, not socket, that creates the node in the folder.
            ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else {
            // The same numbers as the system's "full" device: writes to it fail.
            if (::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
                // Failing to make the node is fine for an ordinary user, who skips this row, but
                // counts as a test failure when running as root.
                ASSERT_NE(geteuid(), 0u) << "root can make a device node";
                continue; // only root makes device nodes; CI runs as root
            }
        }
        // Taken after the special file is made, because the number of names varies: the link row
        // has two, the others one.
        const std::vector<std::string> before = namesIn(dir.path());
        ImgReplaceProblem problem{};
        EXPECT_EQ(imgBeginReplace(target.c_str(), &problem), -1);
        EXPECT_EQ(problem.kind, c.kind);
        EXPECT_EQ(namesIn(dir.path()), before);
        if (socketFd >= 0) ::close(socketFd);
    }
}

// Root passes the system's own permission checks, so trying to open or access the file would not
// refuse it. The answer has to come from the mode bits.
TEST(ReplaceFile, FilesWithoutWritePermissionAreRefusedEvenForRoot) {
    // In 0070 the group may write but the owner may not. The test owns the file, so the owner's
    // bits decide and it is refused as well.
    for (const mode_t mode : {mode_t{0000}, mode_t{0444}, mode_t{0400}, mode_t{0070}}) {
        // The mode is printed as a decimal number, so 0444 shows up as 292 in a failure message.
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string target = dir.file("locked.wpg");
        writeFileBytes(target, kOld);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ImgReplaceProblem problem{};
        EXPECT_EQ(imgBeginReplace(target.c_str(), &problem), -1);
        EXPECT_EQ(problem.kind, IMG_REPLACE_NOT_WRITABLE);
        EXPECT_EQ(problem.systemError, EACCES);
        // The refusal must not touch the mode either; this is checked before the chmod below
        // changes it.
        EXPECT_EQ(modeOf(target), mode);
        ::chmod(target.c_str(), 0600);
        // Possible just because the mode was widened to 0600 first; with 0000 an ordinary owner
        // could not read the file back.
        EXPECT_EQ(readFileBytes(target), kOld);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"locked.wpg"});
    }
}

TEST(ReplaceFile, FoldersWithoutWritePermissionAreLeftAloneEvenForRoot) {
    for (const mode_t mode : {mode_t{0555}, mode_t{0500}, mode_t{0070}}) {
        // Both a new and an existing target need a writable folder, because making the temporary
        // and renaming it change the folder's entries, not just the file.
        for (const bool exists : {false, true}) {
            // to_string gives the decimal value: 0555 appears as 365 and 0070 as 56.
            SCOPED_TRACE(std::to_string(mode) + (exists ? " replacing a file" : " a new file"));
            TempDir dir;
            const std::string folder = dir.file("locked");
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            const std::string target = folder + "/picture.wpg";
            if (exists) writeFileBytes(target, kOld);
            // Listed while the folder is still open to its owner, since 0070 would deny an
            // ordinary owner the listing.
            const std::vector<std::string> before = namesIn(folder);
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
            ImgReplaceProblem checked{};
            // The check alone must give the same verdict as the begin that follows, so a caller
            // can ask beforehand without receiving a handle to give back.
            EXPECT_EQ(imgCheckReplace(target.c_str(), &checked), FLT_ERR_FILE_CREATE);
            EXPECT_EQ(checked.kind, IMG_REPLACE_NOT_WRITABLE);
            ImgReplaceProblem problem{};
            EXPECT_EQ(imgBeginReplace(target.c_str(), &problem), -1);
            EXPECT_EQ(problem.kind, IMG_REPLACE_NOT_WRITABLE);
            EXPECT_EQ(problem.systemError, EACCES);
            // The owner's access is restored before the folder is listed and the file read, which
            // the locked modes could prevent.
            ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
            EXPECT_EQ(namesIn(folder), before);
            if (exists) {
                EXPECT_EQ(readFileBytes(target), kOld);
            }
        }
    }
}

TEST(ReplaceFile, NamesUpToTheSystemLimitAreReplaced) {
    // A file name may have 255 bytes at most. At 255 nothing can be appended to the target's name,
    // and at 250 no more than five bytes, so a temporary named by adding a longer ending could not
    // be created.
    for (const size_t length : {size_t{200}, size_t{239}, size_t{250}, size_t{255}}) {
        SCOPED_TRACE(length);
        TempDir dir;
        // The four characters of ".wpg" are taken off first, so that 255 means 251 letters and the
        // ending.
        const std::string name = std::string(length - 4, 'n') + ".wpg";
        const std::string target = dir.file(name);
        writeFileBytes(target, kOld);
        ImgReplaceProblem problem{};
        EXPECT_EQ(replaceWith(target, kNew, &problem), FLT_SUCCESS);
        EXPECT_EQ(readFileBytes(target), kNew);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
    }
}

TEST(ReplaceFile, FailuresRemoveOnlyTheTemporary) {
    struct Case {
        const char* name;
        bool abandon; // the writer gives up; otherwise the rename fails
    };
    for (const Case c : {Case{"abandoned", true}, Case{"target became a folder", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("picture.wpg");
        writeFileBytes(target, kOld);
        // Both rows begin alike, on a regular file. The second changes the target after this check
        // has passed, so that the commit itself meets the problem.
        const ImgFile file = imgBeginReplace(target.c_str(), nullptr);
        ASSERT_NE(file, -1);
        EXPECT_EQ(imgWriteFile(file, kNew.data(), static_cast<int32_t>(kNew.size())), 3);
        ImgReplaceProblem problem{};
        if (c.abandon) {
            EXPECT_EQ(imgAbandonReplace(file), FLT_SUCCESS);
            EXPECT_EQ(readFileBytes(target), kOld);
        } else {
            // Something else put a non-empty folder there meanwhile: the
            // rename cannot replace it, and it stays as it was.
            ASSERT_EQ(::unlink(target.c_str()), 0);
            ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
            writeFileBytes(target + "/inside", kOld);
            EXPECT_EQ(imgCommitReplace(file, &problem), FLT_ERR_FILE_WRITE);
            EXPECT_EQ(problem.kind, IMG_REPLACE_SYSTEM);
            // Which error the system reports for the rename is left open; it just has to reach the
            // caller.
            EXPECT_NE(problem.systemError, 0);
            EXPECT_EQ(readFileBytes(target + "/inside"), kOld);
        }
        // The one name left is the old file in the first row and the folder in the second. A
        // failed commit has to remove its temporary just as giving up does.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"picture.wpg"});
        // The handle is gone on every path.
        EXPECT_EQ(imgCloseFile(file), FLT_ERR_INVALID_PARAMETER);
        // A handle ends with its commit even when that fails, so a second try is refused as an
        // invalid handle instead of repeating the rename.
        EXPECT_EQ(imgCommitReplace(file, &problem), FLT_ERR_INVALID_PARAMETER);
    }
}

TEST(ReplaceFile, PendingTemporariesAreRemovedOnRequest) {
    TempDir dir;
    const std::string a = dir.file("a.wpg"), b = dir.file("b.wpg");
    writeFileBytes(a, kOld);
    const ImgFile first = imgBeginReplace(a.c_str(), nullptr);
    const ImgFile second = imgBeginReplace(b.c_str(), nullptr);
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    // a.wpg and two temporaries. b.wpg is not there yet, because a new target appears first with
    // its commit.
    EXPECT_EQ(namesIn(dir.path()).size(), 3u);
    imgRemovePendingTemporaries();
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.wpg"});
    // The temporary's file is already gone but the handle is still held, so it must be given back,
    // and finding nothing to remove does not count as an error.
    EXPECT_EQ(imgAbandonReplace(first), FLT_SUCCESS);
    EXPECT_EQ(imgAbandonReplace(second), FLT_SUCCESS);
    EXPECT_EQ(readFileBytes(a), kOld);
}

void removeAndDie(int signal) {
    imgRemovePendingTemporaries();
    // Restoring the default action before raising the signal again makes the process die of the
    // signal itself, which the parent tests for. With the handler still installed, the signal
    // would come back here.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A process interrupted in the middle of a replacement: its handler removes
// the temporary, and the old file is whole.
TEST(ReplaceFile, AnInterruptedReplacementLeavesTheOldFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const std::string target = dir.file("picture.wpg");
        writeFileBytes(target, kOld);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Installed before the replacement begins, so there is no moment at which a temporary
            // exists without the handler that removes it.
            std::signal(signal, removeAndDie);
            const ImgFile file = imgBeginReplace(target.c_str(), nullptr);
            const Bytes big(1 << 20, 0x77);
            imgWriteFile(file, big.data(), static_cast<int32_t>(big.size()));
            // Pushes out what is still buffered, so the temporary holds real data when the signal
            // arrives.
            imgFlushFile(file);
            // Proof that the temporary existed when the signal came.
            _exit(namesIn(dir.path()).size() == 2 && std::raise(signal) == 0 ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Two exits count as failures: status 3 if the folder did not hold exactly two names or
        // the raise failed, and status 0 if the child survived its signal.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(readFileBytes(target), kOld);
        // The parent did no cleaning, so the temporary can have been removed just by the handler
        // in the child.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"picture.wpg"});
    }
}

} // namespace
