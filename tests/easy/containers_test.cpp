// The easy interface over documents and slide shows: the pictures listed
// with their names, captions and exact bytes, rendered from those bytes,
// and what is no container refused in words.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/container_builder.h"
#include "support/wpg_builder.h"
#include "wpg/easy.h"

namespace {

using wpgtest::Bytes;

// Both pictures get box content, which carries the name, but only the first is placed by a box in
// the text. The caption belongs to that box, so the second picture is listed with its name and no
// caption.
Bytes twoPictureDocument(const Bytes& first, const Bytes& second) {
    wpgtest::Wp6DocumentBuilder doc;
    const uint16_t a = doc.picture(first);
    const uint16_t aBox = doc.boxContent({a}, "WINDMILL.WPG");
    const uint16_t b = doc.picture(second);
    doc.boxContent({b}, "CITY.WPG");
    wpgtest::ByteWriter caption;
    for (char c : std::string("A windmill")) caption.u8(static_cast<uint8_t>(c));
    doc.box({aBox, doc.textPacket(caption.bytes)});
    return doc.finish();
}

// Renders into a 16 by 16 RGBA buffer with rows of 64 bytes and reads the pixel at (8, 8), which
// starts at byte (8 * 16 + 8) * 4 = 544. Red goes into the high byte, so (0x10, 0x20, 0xF0) gives
// 0x1020F0, the reverse of the order that the reader tests use.
uint32_t middleOf(const uint8_t* bytes, uint32_t size) {
    std::vector<uint8_t> pixels(16 * 16 * 4);
    EXPECT_EQ(wpgRenderRgbaMemory(bytes, size, 16, 16, pixels.data(), 16 * 4), FLT_SUCCESS);
    const uint8_t* p = &pixels[(8 * 16 + 8) * 4];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

TEST(EasyContainers, ListsAndRendersThePicturesOfADocument) {
    const Bytes blue = wpgtest::squarePicture(0x10, 0x20, 0xF0);
    const Bytes red = wpgtest::squarePicture(0xF0, 0x20, 0x10, false, true);
    const Bytes document = twoPictureDocument(blue, red);
    wpgtest::TempFile file(document, "guide.wpd");
    // The same checks run on both ways of opening, so a document must list the same from memory as
    // from a path.
    for (const bool fromMemory : {true, false}) {
        SCOPED_TRACE(fromMemory ? "memory" : "path");
        WpgContainer* container = nullptr;
        ASSERT_EQ(fromMemory ? wpgOpenContainerMemory(document.data(), document.size(), &container)
                             : wpgOpenContainer(file.c_str(), &container),
                  FLT_SUCCESS);
        ASSERT_EQ(wpgContainerCount(container), 2);
        EXPECT_NE(std::string(wpgContainerDescription(container)).find("WordPerfect"), std::string::npos);
        const struct {
            const char* name;
            const char* caption;
            const Bytes& bytes;
            uint32_t colour;
        } expected[] = {{"WINDMILL.WPG", "A windmill", blue, 0x1020F0}, {"CITY.WPG", "", red, 0xF02010}};
        // The interface numbers pictures from 1, while the table of expectations is indexed from
        // 0.
        for (int32_t i = 1; i <= 2; ++i) {
            WpgContainedPicture picture;
            const uint8_t* bytes = nullptr;
            ASSERT_EQ(wpgContainerPicture(container, i, &picture, &bytes), FLT_SUCCESS);
            const auto& e = expected[i - 1];
            EXPECT_EQ(picture.index, i);
            EXPECT_STREQ(picture.name, e.name);
            EXPECT_STREQ(picture.caption, e.caption);
            EXPECT_EQ(picture.version, 2);
            ASSERT_EQ(picture.size, e.bytes.size());
            // The bytes are compared and rendered while the container is still open, because the
            // pointer was handed out by the container.
            EXPECT_EQ(Bytes(bytes, bytes + picture.size), e.bytes);
            EXPECT_EQ(middleOf(bytes, picture.size), e.colour);
        }
        WpgContainedPicture none;
        // 0 and 3 lie just outside the valid range of 1 to 2. An index counted from 0 is refused
        // rather than taken as the first picture.
        EXPECT_EQ(wpgContainerPicture(container, 0, &none, nullptr), FLT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(wpgContainerPicture(container, 3, &none, nullptr), FLT_ERR_INVALID_PARAMETER);
        wpgCloseContainer(container);
    }
}

TEST(EasyContainers, WhatIsNoContainerIsRefusedInWords) {
    wpgtest::Wp6DocumentBuilder looping;
    // The first packet of a document is number 1, so this one lists itself as its only child.
    looping.packet(0x40, wpgtest::ByteWriter().u16(1).u16(1).bytes, 0x01);
    // A loose picture is an error here, although readContainer reports success with a count of 0
    // for the same kind of file. A caller of this interface therefore never gets an open container
    // for it.
    const struct {
        const char* name;
        Bytes bytes;
        const char* words;
    } cases[] = {
        {"loose picture", wpgtest::squarePicture(1, 2, 3), "not a container"},
        {"looping child list", looping.finish(), "loop"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a WPG picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a non-null value that is never dereferenced. The null check below then proves
        // that the failed call cleared the pointer, which a null start could not show.
        WpgContainer* container = reinterpret_cast<WpgContainer*>(1);
        EXPECT_EQ(wpgOpenContainerMemory(c.bytes.data(), c.bytes.size(), &container), FLT_ERR_FILE_FORMAT);
        EXPECT_EQ(container, nullptr);
        WpgProblem problem;
        ASSERT_EQ(wpgLastProblem(&problem), FLT_SUCCESS);
        EXPECT_EQ(problem.kind, WPG_PROBLEM_NOT_A_PICTURE);
        EXPECT_NE(std::string(problem.text).find(c.words), std::string::npos) << problem.text;
    }
    WpgContainer* container = nullptr;
    // A missing file and a folder return the same code. Only the problem record tells them apart,
    // through its kind and the system error.
    EXPECT_EQ(wpgOpenContainer("/nonexistent/guide.wpd", &container), FLT_ERR_FILE_OPEN);
    // A folder is one, for a binding to raise "is a directory".
    wpgtest::TempDir dir;
    EXPECT_EQ(wpgOpenContainer(dir.path().c_str(), &container), FLT_ERR_FILE_OPEN);
    EXPECT_EQ(container, nullptr);
    WpgProblem problem;
    // The record describes the latest failure, so it has to be read after the folder was tried and
    // before any further call.
    ASSERT_EQ(wpgLastProblem(&problem), FLT_SUCCESS);
    EXPECT_EQ(problem.kind, WPG_PROBLEM_INPUT_IS_DIRECTORY);
    EXPECT_EQ(problem.systemError, EISDIR);
    EXPECT_NE(std::string(problem.text).find("it is a directory"), std::string::npos) << problem.text;
}

} // namespace
