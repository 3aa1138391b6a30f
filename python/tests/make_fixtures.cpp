// Writes the pictures the Python tests read into the folder named on the
// command line, from the tests' record builders, so no binary fixture is
// checked in: make_fixtures FOLDER
#include <cstdio>
#include <string>

#include "support/container_builder.h"
#include "support/costly_files.h"
#include "support/wpg_builder.h"
#include "wpg1/wpg1_fixture.h"

using namespace wpgtest;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // A WPG1 picture that is one 4 x 3 bitmap of palette colour 4 and nothing
    // else: every door reads it, though fltInfo and fltLoad refuse it.
    writeFileBytes(folder + "/wpg1_bitmap_only.wpg",
                   Wpg1Builder()
                       .start(2000, 1500)
                       .record(0x0B, wpg1test::bitmap1(4, 3, 8, {0x84, 4, 0x84, 4, 0x84, 4}))
                       .end()
                       .finish());
    // A WordPerfect document: the same id, file type 0x0A, then text.
    ByteWriter document;
    document.raw({0xFF, 'W', 'P', 'C'}).u32(16).u8(1).u8(0x0A).u8(2).u8(1).fill(4);
    for (char c : std::string("Dear reader, this is a letter.")) document.u8(static_cast<uint8_t>(c));
    writeFileBytes(folder + "/letter.wpd", document.bytes);
    // A few hundred bytes asking for a 16383 x 16383 bitmap over a page.
    writeFileBytes(folder + "/costly_bitmap.wpg", wpg1RunLengthBitmap());
    // Twenty pages of crossed hatching: a WPG2 file of about 580 KB.
    writeFileBytes(folder + "/hatched_pages.wpg", hatchedRectangles(20));
    // A WordPerfect document holding one picture, and a Presentations slide
    // show (an OLE compound file) of one slide: the container readers' doors.
    Wp6DocumentBuilder holder;
    holder.box({holder.picture(squarePicture(200, 40, 40))});
    writeFileBytes(folder + "/document_with_picture.wpd", holder.finish());
    PresentationsStream show;
    show.slides = {squarePicture(40, 40, 200, true)};
    writeFileBytes(folder + "/slides.shw", presentationsFile(show));
    // A 2 x 1 inch page in each of two units per inch, a green rectangle in
    // the middle: 236 x 118 at 118 to the inch (as pictures in documents
    // declare), 2400 x 1200 at 1200.
    for (const uint16_t units : {118, 1200}) {
        const int16_t width = static_cast<int16_t>(2 * units), height = static_cast<int16_t>(units);
        Wpg2Builder b;
        b.startWpgWithViewport(0, 0, width, height, 0, units).formSettings().brushForeColor(0, 160, 0);
        b.record(0x18,
                 ByteWriter().u16(0x6000).i16(width / 4).i16(height / 4).i16(width * 3 / 4).i16(height * 3 / 4).bytes);
        writeFileBytes(folder + "/two_by_one_inches_at_" + std::to_string(units) + ".wpg", b.endWpg().finish());
    }
    return 0;
}
