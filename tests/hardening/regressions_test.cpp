// Every input a fuzzer ever found (tests/regressions/) replayed through all
// entry points: each must end with a known result code, leave no block
// behind and keep the caller's flags, and a file saved from it must load.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hardening/load_helpers.h"
#include "support/alloc_sweep.h"

namespace wpgtest {
namespace {

// WPG_SOURCE_DIR wins when it is set. Otherwise the folder comes from the path this source was
// compiled under: tests/hardening/regressions_test.cpp loses two components and gives
// tests/regressions. If that path is relative, it resolves against the working directory of the
// test run.
std::filesystem::path regressionsDir() {
    if (const char* source = std::getenv("WPG_SOURCE_DIR")) return std::filesystem::path(source) / "tests/regressions";
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "regressions";
}

// 0 stands apart from FLT_SUCCESS: equal case labels would not compile, so the two codes differ
// and both count as known.
bool knownResult(int32_t r) {
    switch (r) {
    case FLT_SUCCESS:
    case 0:
    case FLT_ERR_NO_MEMORY:
    case FLT_ERR_FILE_READ:
    case FLT_ERR_FILE_FORMAT:
    case FLT_ERR_INVALID_PARAMETER:
    case FLT_ERR_UNSUPPORTED_BITMAP: return true;
    default: return false;
    }
}

// Each block has its own guard, so blocks left behind point to one entry point. The ASSERT in the
// first block returns from replay alone; the caller's loop goes on with its next input.
void replay(const std::string& path) {
    {
        LiveBlockGuard blocks;
        const ImgFile handle = imgOpenFile(path.c_str(), IMG_O_RDONLY | IMG_O_BINARY, IMG_S_IREAD);
        ASSERT_GE(handle, 0);
        FileInfo fileInfo{};
        FilterInfoData info{};
        info.file = handle;
        info.fileInfo = &fileInfo;
        const int32_t r = fltInfo(&info);
        EXPECT_TRUE(r == FLT_SUCCESS || r == FLT_ERR_FILE_READ || r == FLT_ERR_FILE_FORMAT) << "fltInfo " << r;
        imgCloseFile(handle);
    }
    {
        LiveBlockGuard blocks;
        const Rendering r = render(path, 64, 48);
        EXPECT_TRUE(knownResult(r.result)) << "render " << r.result;
        EXPECT_TRUE(r.orderOk);
        if (r.result == FLT_SUCCESS) {
            EXPECT_EQ(r.calls, 48);
        }
    }
    {
        LiveBlockGuard blocks;
        TempDir dir;
        VectorHandle drawing;
        std::memset(&drawing, 0, sizeof drawing);
        vecInitDrawing(&drawing);
        drawing.flags = kCallerFlags;
        const int32_t loaded = loadDrawing(path, &drawing);
        EXPECT_TRUE(knownResult(loaded)) << "load " << loaded;
        EXPECT_EQ(drawing.flags, kCallerFlags);
        if (loaded == FLT_SUCCESS) {
            // Saving may refuse a drawing that loaded; the reload is tried once a file was saved.
            const int32_t saved = saveDrawing(&drawing, dir.file("saved.wpg"));
            EXPECT_TRUE(saved == FLT_SUCCESS || saved == FLT_ERR_FILE_FORMAT) << "save " << saved;
            if (saved == FLT_SUCCESS) {
                EXPECT_EQ(loadAndFree(dir.file("saved.wpg")), FLT_SUCCESS);
            }
        }
        // Runs after a failed load as well, and before the guard, declared first in this block, is
        // destroyed.
        vecFreeDrawing(&drawing);
    }
}

// The inputs of the folder, sorted; the test fails when there are none.
std::vector<std::string> regressionInputs() {
    std::vector<std::string> files;
    std::error_code ec;
    // With ec passed, a missing folder gives an empty range instead of throwing; the two checks
    // below then report it.
    for (const auto& entry : std::filesystem::directory_iterator(regressionsDir(), ec))
        if (entry.is_regular_file() && entry.path().extension() == ".wpg") files.push_back(entry.path().string());
    EXPECT_FALSE(ec) << regressionsDir() << ": " << ec.message();
    EXPECT_FALSE(files.empty()) << "no inputs in " << regressionsDir();
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Regressions, EveryInputIsListedWithTheFaultItCaught) {
    std::ifstream in(regressionsDir() / "README.md");
    ASSERT_TRUE(in) << "tests/regressions/README.md is missing";
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> listed;
    // A cell that opens with a backtick gives its text up to the closing one, read from at + 3,
    // past the bar, the space and the backtick. A second such cell in a row would be listed too
    // and break the comparison below.
    for (size_t at = table.find("| `"); at != std::string::npos; at = table.find("| `", at + 1)) {
        const size_t end = table.find('`', at + 3);
        if (end == std::string::npos) break;
        listed.push_back(table.substr(at + 3, end - at - 3));
    }
    std::vector<std::string> names;
    for (const std::string& f : regressionInputs()) names.push_back(std::filesystem::path(f).filename().string());
    std::sort(listed.begin(), listed.end());
    // Fails both ways, for an input without a row and for a row without an input; a name listed
    // twice fails too.
    EXPECT_EQ(listed, names);
}

TEST(Regressions, EveryFoundInputEndsWithAResultCode) {
    const std::vector<std::string> files = regressionInputs();
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        replay(f);
    }
}

} // namespace
} // namespace wpgtest
