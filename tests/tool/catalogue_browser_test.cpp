// The catalogue of a batch as a person browses it: headless Chromium opens
// the pages from the disk (file://), runs their script without an error,
// filters by name, counts and shows failures in their folder, and every
// thumbnail is a PNG the batch wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cairo.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/wpg_builder.h"
#include "tool_run.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::TempDir;
using namespace wpgtooltest;

namespace {

Bytes smallPicture(int16_t corner) {
    ByteWriter points;
    points.u16(0x8000).u16(3).i16(0).i16(0).i16(corner).i16(1200).i16(2400).i16(0);
    return wpgtest::Wpg2Builder()
        .startWpg()
        .formSettings()
        .penForeColor(0, 0, 200)
        .record(0x15, points.bytes)
        .endWpg()
        .finish();
}

struct Page {
    std::string dom, log;
};

// The page's DOM after its scripts ran, and Chromium's log with the
// page's console messages.
Page open(const TempDir& dir, const std::string& file, const std::string& hash = "") {
    const std::string profile = dir.file("profile-" + std::to_string(std::rand())), dom = dir.file("dom.html"),
                      log = dir.file("chromium.log");
    std::string command = "/usr/bin/chromium --headless --disable-gpu --no-first-run --disable-background-networking "
                          "--disable-component-update --disable-sync --enable-logging=stderr --v=0 --user-data-dir=" +
        quoted(profile);
    if (geteuid() == 0) command += " --no-sandbox"; // Chromium's sandbox refuses to run as root
    command += " --dump-dom " + quoted("file://" + file + hash) + " > " + quoted(dom) + " 2> " + quoted(log);
    EXPECT_EQ(std::system(command.c_str()), 0) << slurp(log);
    return {slurp(dom), slurp(log)};
}

std::vector<std::string> all(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

bool isPng(const std::string& path) {
    const std::string bytes = slurp(path);
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) > 0;
    cairo_surface_destroy(s);
    return ok;
}

// Figures of a dumped page: name and whether the search hid it.
struct Figure {
    std::string name;
    bool hidden, failed;
};
std::vector<Figure> figures(const std::string& dom) {
    std::vector<Figure> out;
    const std::regex re("<figure([^>]*)>");
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), re); it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[1];
        std::smatch name;
        std::regex_search(attributes, name, std::regex("data-name=\"([^\"]*)\""));
        out.push_back({name[1], attributes.find(" hidden") != std::string::npos,
                       attributes.find("class=\"failed\"") != std::string::npos});
    }
    return out;
}

TEST(CatalogueInBrowser, ThreeFoldersOfAHundredPicturesWithTwoFailures) {
    TempDir dir;
    const std::string tree = dir.file("clipart"), out = dir.file("catalogue");
    const char* folders[] = {"animals", "signs", "maps"};
    for (const char* folder : folders) ASSERT_EQ(std::system(("mkdir -p " + quoted(tree + "/" + folder)).c_str()), 0);
    for (int i = 0; i < 300; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s/picture %03d.wpg", folders[i % 3], i);
        wpgtest::writeFileBytes(tree + name, smallPicture(static_cast<int16_t>(200 + 7 * i)));
    }
    // Two of them are not pictures after all: one in signs, one in maps.
    wpgtest::writeFileBytes(tree + "/signs/picture 001.wpg", {'n', 'o', 'p', 'e'});
    wpgtest::writeFileBytes(tree + "/maps/picture 002.wpg", {0xFF, 'W', 'P', 'C'});

    const ToolResult r = runWpg(dir, "render -r " + quoted(tree) + " --out-dir " + quoted(out) + " --index -w 120 -q");
    EXPECT_EQ(r.status, 1) << r.err;

    const Page top = open(dir, out + "/index.html");
    EXPECT_NE(top.dom.find("data-ready=\"yes\""), std::string::npos) << "the script ran to its end";
    EXPECT_EQ(top.log.find("Uncaught"), std::string::npos) << top.log;
    EXPECT_EQ(top.log.find(":CONSOLE("), std::string::npos) << top.log;
    EXPECT_NE(top.dom.find("298 pictures, <span class=\"count-failed\">2 failures</span>"), std::string::npos)
        << "failures counted apart from pictures";
    for (const char* folder : folders)
        EXPECT_NE(top.dom.find("href=\"" + std::string(folder) + "/index.html\""), std::string::npos) << folder;

    const struct {
        const char* folder;
        size_t pictures;
        std::string failure; // the failed picture shown there, or empty
    } expected[] = {
        {"animals", 100, ""}, {"signs", 100, "signs/picture 001.wpg"}, {"maps", 100, "maps/picture 002.wpg"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.folder);
        const std::string folder = out + "/" + e.folder;
        const Page page = open(dir, folder + "/index.html");
        EXPECT_NE(page.dom.find("data-ready=\"yes\""), std::string::npos);
        EXPECT_EQ(page.log.find("Uncaught"), std::string::npos) << page.log;
        const std::vector<Figure> shown = figures(page.dom);
        EXPECT_EQ(shown.size(), e.pictures);
        std::vector<std::string> failed;
        for (const Figure& f : shown)
            if (f.failed) failed.push_back(f.name);
        EXPECT_EQ(failed, e.failure.empty() ? std::vector<std::string>{} : std::vector<std::string>{e.failure});
        // Names below the common root, not the paths as typed.
        for (const Figure& f : shown) EXPECT_EQ(f.name.rfind(std::string(e.folder) + "/picture ", 0), 0u) << f.name;
        // Every thumbnail is a PNG the batch wrote, loaded lazily.
        const std::vector<std::string> images = all(page.dom, "<img src=\"([^\"]*)\"");
        EXPECT_EQ(images.size(), e.pictures - failed.size());
        for (const std::string& src : images) {
            std::string file = src;
            for (size_t at = file.find("%20"); at != std::string::npos; at = file.find("%20")) file.replace(at, 3, " ");
            EXPECT_TRUE(isPng(folder + "/" + file)) << src;
        }
        EXPECT_EQ(all(page.dom, "<img [^>]*(loading=\"lazy\")").size(), images.size());

        // The search, as if typed: "picture 01" finds 010-019 of this folder.
        const Page searched = open(dir, folder + "/index.html", "#search=picture%2001");
        std::set<std::string> visible;
        for (const Figure& f : figures(searched.dom))
            if (!f.hidden) visible.insert(f.name);
        std::set<std::string> wanted;
        for (int i = 10; i < 20; ++i)
            if (std::string(folders[i % 3]) == e.folder)
                wanted.insert(std::string(e.folder) + "/picture 0" + std::to_string(i) + ".wpg");
        EXPECT_EQ(visible, wanted);
    }
}

} // namespace
