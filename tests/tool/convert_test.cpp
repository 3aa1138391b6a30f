// wpg convert as a user sees it: the output is a WPG2 file the tool itself
// accepts, and failures say which file and which step.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/wpg_builder.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::TempDir;
using wpgtest::Wpg1Builder;
using wpgtest::Wpg2Builder;

namespace {

std::string wpgTool() {
    const char* binary = std::getenv("WPG_BINARY_DIR");
    return std::string(binary ? binary : "build") + "/bin/wpg";
}

std::string slurpText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct ToolRun {
    int status = -1;
    std::string err;
};

ToolRun wpg(const TempDir& dir, const std::string& arguments) {
    const std::string err = dir.file("stderr");
    const std::string command = quoted(wpgTool()) + " " + arguments + " >/dev/null 2>" + quoted(err);
    const int raw = std::system(command.c_str());
    ToolRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = slurpText(err);
    return r;
}

Bytes polylineData() {
    ByteWriter w;
    w.u16(0x8000).u16(3).i16(0).i16(0).i16(100).i16(50).i16(200).i16(0);
    return w.bytes;
}

TEST(WpgConvert, Wpg2InputGivesAFileThatWpgInfoAccepts) {
    TempDir dir;
    const std::string in = dir.file("in.wpg"), out = dir.file("out.wpg");
    wpgtest::writeFileBytes(in, Wpg2Builder()
                                    .startWpg()
                                    .formSettings()
                                    .penForeColor(255, 0, 0)
                                    .penSize(2, 2)
                                    .record(0x15, polylineData())
                                    .endWpg()
                                    .finish());
    const ToolRun convert = wpg(dir, "convert " + quoted(in) + " " + quoted(out));
    ASSERT_EQ(convert.status, 0) << convert.err;
    const Bytes saved = wpgtest::readFileBytes(out);
    ASSERT_GE(saved.size(), 26u);
    EXPECT_EQ(saved[10], 2) << "a WPG2 file";
    const ToolRun info = wpg(dir, "info " + quoted(out));
    EXPECT_EQ(info.status, 0) << info.err;
}

TEST(WpgConvert, Wpg1InputIsWrittenAsWpg2) {
    TempDir dir;
    const std::string in = dir.file("old.wpg"), out = dir.file("new.wpg");
    wpgtest::writeFileBytes(in, Wpg1Builder().start().record(0x05, {0, 0, 0, 0, 10, 0, 10, 0}).end().finish());
    const ToolRun convert = wpg(dir, "convert " + quoted(in) + " " + quoted(out));
    ASSERT_EQ(convert.status, 0) << convert.err;
    const Bytes saved = wpgtest::readFileBytes(out);
    ASSERT_GE(saved.size(), 26u);
    EXPECT_EQ(saved[10], 2);
    EXPECT_EQ(wpg(dir, "info " + quoted(out)).status, 0);
}

TEST(WpgConvert, FailuresNameTheStepTheFileAndTheCode) {
    TempDir dir;
    const std::string missing = dir.file("missing.wpg"), out = dir.file("out.wpg");
    ToolRun r = wpg(dir, "convert " + quoted(missing) + " " + quoted(out));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("loading"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FLT_ERR_FILE_OPEN"), std::string::npos) << r.err;

    const std::string in = dir.file("in.wpg");
    wpgtest::writeFileBytes(in, Wpg2Builder().startWpg().formSettings().endWpg().finish());
    const std::string unwritable = dir.file("no-such-dir/out.wpg");
    r = wpg(dir, "convert " + quoted(in) + " " + quoted(unwritable));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("saving"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(unwritable), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FLT_ERR_FILE_CREATE"), std::string::npos) << r.err;
}

} // namespace
