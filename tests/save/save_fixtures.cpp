// The table of the save tests' drawings.
#include "save/save_fixtures.h"

#include <cmath>
#include <cstring>

#include "save/pinned_drawing.h"

namespace savetest {

namespace {

// A 40,000-point figure of a path, filled: over the count field.
void longFilledPath(Drawing& d) {
    // The count of 40,000 is above 32,767, the most a signed 16-bit number holds, but still within
    // the 65,535 of an unsigned one.
    std::vector<VecPoint> points = zigzag(40000);
    // Kinds run parallel to the points, one for each, so the vector takes its size from points and
    // starts out as all plain line points.
    std::vector<uint8_t> kinds(points.size(), VEC_PT_LINE);
    // Only the first and last kinds differ. The first point starts the figure. The last is a
    // corner of its own that also closes the figure, so the edge back to the first point needs no
    // extra point. Both writes need a list that is not empty.
    kinds[0] = VEC_PT_MOVE;
    kinds.back() = VEC_PT_CLOSE;
    d.path(points, kinds, solidPen(), solidBrush(0xFF));
}

// A 40,000-point polygon or filled path figure, so written as fan pieces,
// filled with a radial
// gradient turned by 30 degrees about (15000, 2000) and laid over the
// polygon's own box in that turned frame: a file lays a gradient over its
// object's box, so only such a gradient can come back as it was drawn.
void turnedGradientZigzag(Drawing& d, bool path) {
    const std::vector<VecPoint> points = zigzag(40000);
    // The cosine and sine of 30 degrees, about 0.866 and 0.5.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // The matrix holds the turned x axis, the turned y axis and the origin, two numbers each. A
    // frame point (x, y) lands on (c * x - s * y + 15000, s * x + c * y + 2000), so (100, 0)
    // becomes about (15086.6, 2050).
    const double m[6] = {c, s, -s, c, 15000, 2000};
    // The bounds start inside out, so the first point sets all four and no special case is needed
    // for it.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const VecPoint& p : points) {
        // This step undoes the matrix: take the origin off first, then turn back by the same
        // angle. The point (15086.6, 2050) gives dx = 86.6 and dy = 50, so x = 75 + 25 = 100 and y
        // = -43.3 + 43.3 = 0. Turning before the subtraction would give another point.
        const double dx = p.x - m[4], dy = p.y - m[5];
        const double x = c * dx + s * dy, y = -s * dx + c * dy;
        x0 = std::fmin(x0, x), x1 = std::fmax(x1, x);
        y0 = std::fmin(y0, y), y1 = std::fmax(y1, y);
    }
    // The box is given in the turned frame's own coordinates, not in those of the drawing. It fits
    // the drawing only together with the matrix copied in below, which must be the same m that the
    // bounds were measured with.
    VecBrush b = gradientBrush(0x00A000, 0xFFFFFF, VEC_GRADIENT_RADIAL, 0, x0, y0, x1, y1);
    for (int i = 0; i < 6; ++i) b.gradientMatrix[i] = m[i];
    // Both forms share the points and the brush, so they differ only in the kind of object and in
    // the pen.
    if (!path) {
        d.polygon(points, solidPen(), b);
        return;
    }
    std::vector<uint8_t> kinds(points.size(), VEC_PT_LINE);
    kinds[0] = VEC_PT_MOVE;
    kinds.back() = VEC_PT_CLOSE;
    d.path(points, kinds, solidPen(0x400040, 20), b);
}

// 2000 x 3000 pixels, more than one Bitmap Data record holds, upright or
// turned by a seventh of a half turn.
void tallRaster(Drawing& d, bool turned) {
    // At three bytes a pixel this makes 2000 * 3000 * 3 = 18,000,000 bytes of pixels.
    const int w = 2000, h = 3000;
    Bitmap bitmap(w, h);
    // One buffer serves every row, since the inner loop overwrites all of its 6,000 bytes. That
    // length is a multiple of four, so the row needs no padding.
    Bytes row(3 * w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // This gives a checkerboard of tiles 100 pixels wide and 150 high. Pixel (250, 100)
            // has 2 + 0 = 2, which is even, and gets 200. Pixel (250, 200) has 2 + 1 = 3 and gets
            // 40.
            const bool stripe = (x / 100 + y / 150) % 2 == 0;
            // The first byte depends on the row alone and the third on the column alone, so a band
            // of rows moved by 12 or more changes its colours. Whole-number division takes both
            // from 0 to 254: the last row gives 2999 * 255 / 3000 = 254.
            row[3 * x] = static_cast<uint8_t>(y * 255 / h);
            row[3 * x + 1] = stripe ? 200 : 40;
            row[3 * x + 2] = static_cast<uint8_t>(x * 255 / w);
        }
        bitmap.putRow(y, row);
    }
    // The white square is larger than the raster in both placements. The turned one reaches from
    // about (1500, 1797) to (4604, 5368), so it stays inside as well.
    d.rectangle(pt(0, 0), pt(6000, 6000), noPen(), solidBrush(0xFFFFFF));
    // The descriptor is copied so that the placement is set on the copy and the one inside bitmap
    // stays as it was.
    ImgBitmap placed = bitmap.get();
    if (turned) {
        placed.placed = 1;
        const double a = M_PI / 7;
        // The first two pairs are the picture's sides as vectors, 2000 and 3000 long and at right
        // angles, and the last pair is the point they start from. With an angle of about 25.7
        // degrees they are roughly (1802, 868) and (1302, -2703). The second runs towards smaller
        // y.
        const double m[6] = {
            2000 * std::cos(a), 2000 * std::sin(a), 3000 * std::sin(a), -3000 * std::cos(a), 1500, 4500};
        for (int i = 0; i < 6; ++i) placed.placement[i] = m[i];
    }
    // The two corners span 2000 by 3000 units, so the upright raster has one unit for each pixel.
    d.raster(pt(1000, 1000), pt(3000, 4000), placed);
}

// Two rectangles on a shown and a hidden layer.
void layers(Drawing& d) {
    const char* names[] = {"shown", "hidden"};
    for (int i = 0; i < 2; ++i) {
        VecLayerDesc desc;
        // Clearing the whole descriptor also ends the name: the copy loop below stops at the
        // terminating zero without copying it, so the zero after the last letter comes from here.
        std::memset(&desc, 0, sizeof desc);
        // The size has to be set after the memset, which would wipe it.
        desc.size = sizeof desc;
        for (int k = 0; names[i][k]; ++k) desc.name[k] = static_cast<uint16_t>(names[i][k]);
        desc.visible = i == 0;
        VecLayerHandle handle;
        // The layer must be added and made active before the rectangle is drawn, or the rectangle
        // would not land on it. A failed ASSERT_EQ returns from this function at once, so nothing
        // is then drawn on a wrong layer.
        ASSERT_EQ(vecAddLayer(d.get(), &desc, &handle, 0), FLT_SUCCESS);
        ASSERT_EQ(vecSetActiveLayer(d.get(), &handle), FLT_SUCCESS);
        // Size and colour follow the index: the shown layer gets a rectangle 100 wide in 0x0000FF,
        // the hidden one 200 wide in 0x00FF00. This tells which of them came through.
        d.rectangle(pt(0, 0), pt(100 + 100 * i, 100), noPen(), solidBrush(0x0000FF << (8 * i)));
    }
}

// The two shapes of the declared-frame pictures, with the frame and the
// page colour's box (all 0: none).
void framed(Drawing& d, std::initializer_list<double> frame, std::initializer_list<double> page) {
    // Both shapes stay within (500, 800) to (6000, 4000), the triangle wholly inside the
    // rectangle. The callers choose their frames and page boxes against these bounds.
    d.rectangle(pt(500, 800), pt(6000, 4000), solidPen(0x000080, 10), solidBrush(0x40C040));
    d.polygon({pt(700, 1000), pt(5800, 1200), pt(3000, 3800)}, noPen(), solidBrush(0xC04040));
    // The list is read through a bare pointer as left, top, right, bottom, so a caller must pass
    // exactly these four numbers, zeros included.
    const double* f = frame.begin();
    // Only the third number decides. A frame whose second corner has x = 0 therefore counts as no
    // frame, whatever its other numbers are.
    if (f[2] != 0) {
        const VecPoint a = pt(f[0], f[1]), b = pt(f[2], f[3]);
        ASSERT_EQ(vecSetDeclaredFrame(d.get(), &a, &b), FLT_SUCCESS);
    }
    const double* p = page.begin();
    // The page box follows the same rule as the frame and is tested separately, so a drawing can
    // have either one, both or neither.
    if (p[2] != 0) {
        const VecBrush brush = solidBrush(0x204080);
        const VecPoint a = pt(p[0], p[1]), b = pt(p[2], p[3]);
        ASSERT_EQ(vecSetPageBrush(d.get(), &brush, &a, &b), FLT_SUCCESS);
    }
}

// The drawings of the writers' record tests.
void addWriterFixtures(std::vector<SaveFixture>& t) {
    // Each entry pairs a name with the function that draws it. The name is also the key that
    // buildFixture looks up, so a new entry needs a name used nowhere else in the whole table.
    const SaveFixture fixed[] = {
        {"a polyline and an empty one",
         [](Drawing& d) {
             // The fractions show how values become whole. Truncation makes 3.7 a 3 where rounding
             // gives 4, and makes -4.2 a -4 where flooring gives -5.
             d.polyline({pt(1, 2), pt(3.7, -4.2), pt(5, 6)}, solidPen());
             d.polyline({}, solidPen());
         }},
        // Rectangles and triangles of every pen and brush flag.
        {"hollow rectangle: closed, unfilled",
         [](Drawing& d) { d.rectangle(pt(0, 0), pt(100, 50), solidPen(), hollowBrush()); }},
        {"hollow rectangle, no pen", [](Drawing& d) { d.rectangle(pt(0, 0), pt(100, 50), noPen(), hollowBrush()); }},
        {"filled rectangle of the flags",
         [](Drawing& d) { d.rectangle(pt(0, 0), pt(100, 50), solidPen(), solidBrush(0x123456)); }},
        {"filled rectangle, no pen",
         [](Drawing& d) { d.rectangle(pt(0, 0), pt(100, 50), noPen(), solidBrush(0x123456)); }},
        {"filled triangle",
         [](Drawing& d) {
             d.polygon({pt(0, 0), pt(10.5, 0), pt(5, 8.9)}, solidPen(), solidBrush(0x123456));
         }},
        {"hollow triangle: closed, unfilled",
         [](Drawing& d) {
             d.polygon({pt(0, 0), pt(10.5, 0), pt(5, 8.9)}, solidPen(), hollowBrush());
         }},
        {"hollow triangle, no pen",
         [](Drawing& d) {
             d.polygon({pt(0, 0), pt(10.5, 0), pt(5, 8.9)}, noPen(), hollowBrush());
         }},
        {"filled triangle, no pen",
         [](Drawing& d) {
             d.polygon({pt(0, 0), pt(10.5, 0), pt(5, 8.9)}, noPen(), solidBrush(0x123456));
         }},
        {"a polygon without points", [](Drawing& d) { d.polygon({}, solidPen(0xFF), solidBrush(0xFF00)); }},
        {"black brush first: no brush records",
         [](Drawing& d) { d.rectangle(pt(0, 0), pt(9, 9), solidPen(0x0000FF), solidBrush(0)); }},
        {"same brush twice: brush records once; pen records both times",
         [](Drawing& d) {
             // The two calls are alike in every argument, so whatever differs between their
             // records comes from the state kept after the first.
             d.rectangle(pt(0, 0), pt(9, 9), solidPen(0x0000FF), solidBrush(0xFF00));
             d.rectangle(pt(0, 0), pt(9, 9), solidPen(0x0000FF), solidBrush(0xFF00));
         }},
        {"no pen: no pen records", [](Drawing& d) { d.rectangle(pt(0, 0), pt(9, 9), noPen(), solidBrush(0)); }},
        {"unfilled curve after a black brush: white brush records, then white is the last",
         [](Drawing& d) {
             // The order matters. Black comes first, then the curve brings in white for its
             // missing fill, and the last rectangle asks for the white that is already set.
             // Without the curve in between, the white rectangle would need brush records of its
             // own.
             d.rectangle(pt(0, 0), pt(9, 9), noPen(), solidBrush(0));
             d.polyBezier({pt(0, 0), pt(1, 5), pt(4, 5), pt(5, 0)}, solidPen(0x0000FF));
             d.rectangle(pt(0, 0), pt(9, 9), noPen(), solidBrush(0xFFFFFF));
         }},
        {"an unfilled curve",
         [](Drawing& d) {
             d.polyBezier({pt(0, 0), pt(1, 5), pt(4, 5), pt(5, 0)}, solidPen());
         }},
        {"a pen 70000 wide",
         [](Drawing& d) {
             // A width of 70000 is more than the 65,535 that an unsigned 16-bit field can hold.
             d.rectangle(pt(0, 0), pt(9, 9), pen(VEC_PEN_SOLID, 70000, 2, 0x332211), solidBrush(0x665544));
         }},
        {"a 2 x 2 raster",
         [](Drawing& d) {
             Bitmap b(2, 2);
             d.raster(pt(0, 0), pt(20, 20), b.get());
         }},
        {"lines whose pen state goes back",
         [](Drawing& d) {
             // Only the first line has dashes and round joins and caps. The second must undo all
             // of them, the third repeats the second's pen unchanged, and the fourth changes to
             // the hairline.
             d.line(pt(0, 0), pt(100, 0),
                    withJoinAndCap(withDashes(solidPen(0, 10), {73, 73}), VEC_JOIN_ROUND, VEC_CAP_ROUND));
             d.line(pt(0, 0), pt(100, 0), solidPen(0, 10));
             d.line(pt(0, 0), pt(100, 0), solidPen(0, 10));
             d.line(pt(0, 0), pt(100, 0), hairlinePen());
         }},
        {"gradient, pattern and solid brushes",
         [](Drawing& d) {
             // The gradient starts as a solid brush, so its first colour is the fill colour
             // 0x0000FF. The solid brush used right after it has that same colour.
             VecBrush gradient = solidBrush(0x0000FF);
             gradient.gradientKind = VEC_GRADIENT_LINEAR;
             gradient.gradientColor = 0xFF0000;
             gradient.gradientAngle = 90.0f;
             gradient.gradientCentreX = 32750;
             gradient.gradientCentreY = 65500;
             VecBrush pattern = solidBrush(0x00FF00);
             pattern.patternNumber = 3;
             pattern.patternBackColor = 0x808080;
             // Each special brush is followed by a solid one of the same main colour. Comparing
             // that colour alone would find no change and leave the gradient or the pattern in
             // force.
             d.rectangle(pt(0, 0), pt(9, 9), noPen(), gradient);
             d.rectangle(pt(0, 0), pt(9, 9), noPen(), solidBrush(0x0000FF)); // the gradient's first colour, now solid
             d.rectangle(pt(0, 0), pt(9, 9), noPen(), pattern);
             d.rectangle(pt(0, 0), pt(9, 9), noPen(), solidBrush(0x00FF00)); // the pattern's fore colour, now solid
         }},
        {"a page colour beyond the drawing",
         [](Drawing& d) {
             VecBrush page = solidBrush(0x3366CC);
             // The page box is 1100 by 750 units and begins at negative coordinates, while the
             // only object is 9 by 9. The extent must therefore come from the page colour too.
             const VecPoint a = pt(-100, -50), b = pt(1000, 700);
             ASSERT_EQ(vecSetPageBrush(d.get(), &page, &a, &b), FLT_SUCCESS);
             d.rectangle(pt(0, 0), pt(9, 9), noPen(), solidBrush(0));
         }},
        {"a filled ellipse", [](Drawing& d) { d.ellipse(pt(200, 100), 80, 40, solidPen(), solidBrush(0xFF)); }},
        {"a hollow ellipse", [](Drawing& d) { d.ellipse(pt(200, 100), 80, 40, solidPen(), hollowBrush()); }},
        {"a filled path of an open line and a square",
         [](Drawing& d) {
             // Points 0 and 1 form the open line and points 2 to 5 the closed four-cornered
             // figure. The second MOVE starts a new figure without closing the first.
             d.path({pt(0, 0), pt(50, 0), pt(10, 10), pt(90, 10), pt(90, 60), pt(10, 60)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(),
                    solidBrush(0));
         }},
        {"a filled path of two closed figures without a pen",
         [](Drawing& d) {
             // Three points make each triangle, as the CLOSE point is itself the third corner.
             // Each has an edge back to its own MOVE point, not to the start of the path.
             d.path({pt(0, 0), pt(9, 0), pt(9, 9), pt(20, 20), pt(29, 20), pt(29, 29)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE}, noPen(),
                    solidBrush(0xFF));
         }},
        {"a hollow path of two closed figures",
         [](Drawing& d) {
             d.path({pt(0, 0), pt(9, 0), pt(9, 9), pt(20, 20), pt(29, 20), pt(29, 29)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(),
                    hollowBrush());
         }},
        {"a filled straight path closed by its last point",
         [](Drawing& d) {
             // The CLOSE point (100, 50) is a real corner, and the edge from it back to (0, 0) is
             // implied.
             d.path({pt(0, 0), pt(100, 0), pt(100, 50)}, {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(),
                    solidBrush(0xFF));
         }},
        // Text, whatever its pen, is filled in the pen's colour.
        {"text after another pen",
         [](Drawing& d) {
             // The rectangle leaves a pen of another colour in force, so the text must set its own
             // and cannot rely on what came before.
             d.rectangle(pt(0, 0), pt(10, 10), solidPen(0x00FF00, 1), solidBrush(0));
             d.text(pt(100, 100), u"lo", 40.0, solidPen(0x0000FF, 2));
         }},
        {"text of a pen without outline after another pen",
         [](Drawing& d) {
             d.rectangle(pt(0, 0), pt(10, 10), solidPen(0x00FF00, 1), solidBrush(0));
             d.text(pt(100, 100), u"lo", 40.0, pen(VEC_PEN_NONE, 1, 1, 0x0000FF));
         }},
        {"upright text", [](Drawing& d) { d.text(pt(100, 100), u"lo", 40.0, solidPen()); }},
        {"text of a negative height", [](Drawing& d) { d.text(pt(100, 100), u"lo", -40.0, solidPen()); }},
        {"a 2 x 2 raster at fractional corners",
         [](Drawing& d) {
             Bitmap b(2, 2);
             b.get().resolutionX = 300;
             // The vertical resolution of 70000 does not fit in 16 bits, while the horizontal one
             // of 300 does.
             b.get().resolutionY = 70000;
             b.putRow(0, {0x10, 0x20, 0x30, 1, 2, 3});
             b.putRow(1, {4, 5, 6, 7, 8, 9});
             // Truncated corners are (10, 20) and (110, 220), a box of 100 by 200. Rounding would
             // move the far x to 111.
             d.raster(pt(10.5, 20.5), pt(110.9, 220.1), b.get());
         }},
        {"a 2000 x 1500 raster",
         [](Drawing& d) {
             Bitmap b(2000, 1500);
             d.raster(pt(0, 0), pt(2000, 1500), b.get());
         }},
        {"rasters of other depths and row orders",
         [](Drawing& d) {
             Bitmap indexed(3, 1, 8);
             // A palette entry takes four bytes, three of colour and one left at 0, so 12 bytes
             // make three entries.
             const uint8_t palette[12] = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0x70, 0x80, 0x90, 0};
             ASSERT_EQ(imgSetBitmapPalette(&indexed.get(), palette, 3), FLT_SUCCESS);
             // The three pixels use entries 2, 0 and 1, out of order, so a raster that ignores the
             // palette or its order shows. The fourth byte only pads the row to four.
             indexed.putRow(0, {2, 0, 1, 0});
             d.raster(pt(0, 0), pt(3, 1), indexed.get());
             Bitmap mono(3, 1, 1);
             const uint8_t bw[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
             ASSERT_EQ(imgSetBitmapPalette(&mono.get(), bw, 2), FLT_SUCCESS);
             // A row of one-bit pixels is read from the highest bit down. 0xA0 is 1010 0000, so
             // its first three bits give entry 1, entry 0, entry 1: white, black, white.
             mono.putRow(0, {0xA0, 0, 0, 0}); // 1 0 1
             d.raster(pt(0, 0), pt(3, 1), mono.get());
             // A bottom-up bitmap stores its top row last.
             Bitmap bottomUp(1, 2, 24, IMG_ROWS_BOTTOM_UP);
             // Row 0 is the lower one here, so from top to bottom the picture reads 4, 5, 6 and
             // then 1, 2, 3. Ignoring the row order would swap the two pixels. The fourth byte of
             // each row is padding.
             bottomUp.putRow(0, {1, 2, 3, 0}); // bottom
             bottomUp.putRow(1, {4, 5, 6, 0}); // top
             d.raster(pt(0, 0), pt(1, 2), bottomUp.get());
         }},
        {"polyline point at -32769",
         [](Drawing& d) {
             // The value is one below -32768, the least a signed 16-bit number holds.
             d.polyline({pt(0, 0), pt(-32769, 5)}, solidPen());
         }},
        {"rectangle corner at 1e9", [](Drawing& d) { d.rectangle(pt(0, 0), pt(1e9, 5), solidPen(), solidBrush(0)); }},
        {"polygon point at 32768",
         [](Drawing& d) {
             // The value is one above 32767, the most a signed 16-bit number holds.
             d.polygon({pt(0, 0), pt(32768, 5), pt(1, 1)}, solidPen(), solidBrush(0));
         }},
        {"a unit-long line", [](Drawing& d) { d.line(pt(0, 0), pt(1, 1), solidPen()); }},
        {"a hollow path: closed by a Bezier end point elsewhere: a straight closing segment",
         [](Drawing& d) {
             // The curve ends at (100, 0) but the figure began at (0, 0), so closing it adds a
             // straight edge of 100 units.
             d.path({pt(0, 0), pt(0, 100), pt(100, 100), pt(100, 0)},
                    {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE}, solidPen(), hollowBrush());
         }},
        {"a hollow path: closed by a Bezier back at the start: the closing cubic enters node 0",
         [](Drawing& d) {
             // Only the last point differs from the entry above. It equals the first, so the curve
             // itself closes the figure and no straight edge is left to add.
             d.path({pt(0, 0), pt(0, 100), pt(100, 100), pt(0, 0)},
                    {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE}, solidPen(), hollowBrush());
         }},
        {"a hollow path: open curve",
         [](Drawing& d) {
             // These are the points of the first closed case again, with a plain BEZIER as the
             // last kind, so the missing close is the only difference.
             d.path({pt(0, 0), pt(0, 100), pt(100, 100), pt(100, 0)},
                    {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER}, solidPen(), hollowBrush());
         }},
        {"a hollow path: begins with a Bezier point: the figure starts there",
         [](Drawing& d) {
             // No MOVE is given. The first point serves as the start, and the other three are the
             // two controls and the end of one curve.
             d.path({pt(0, 0), pt(0, 100), pt(100, 100), pt(100, 0)},
                    {VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER}, solidPen(), hollowBrush());
         }},
        {"a hollow path: a line then a curve: the corner keeps its anchor as its incoming control",
         [](Drawing& d) {
             // The corner at (50, 0) ends a line and starts a curve. Its outgoing control is (60,
             // 40), but the line gives it no incoming one, so the anchor stands in.
             d.path({pt(0, 0), pt(50, 0), pt(60, 40), pt(90, 40), pt(100, 0)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER}, solidPen(), hollowBrush());
         }},
        {"a hollow path: negative values truncate toward zero; two groups, the second closing",
         [](Drawing& d) {
             // Seven points are one start and two groups of three. Truncation takes the start
             // (0.7, -0.3) to (0, 0) and the end (-10.5, -5.5) to (-10, -5), where flooring would
             // give -1 and -11, -6.
             d.path({pt(0.7, -0.3), pt(10.2, 100.9), pt(90.5, -50.4), pt(100.9, -30.6), pt(120.3, -90.1),
                     pt(-40.2, 60.6), pt(-10.5, -5.5)},
                    {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER,
                     VEC_PT_BEZIER_CLOSE},
                    solidPen(), hollowBrush());
         }},
        {"a hollow path: incomplete group at a figure's end is dropped",
         [](Drawing& d) {
             // The first figure has only two Bezier points before the next MOVE, one short of a
             // curve. The second figure has its full three and must survive the loss of the first
             // one's points.
             d.path(
                 {pt(0, 0), pt(5, 5), pt(7, 7), pt(10, 0), pt(10, 100), pt(110, 100), pt(110, 0)},
                 {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER},
                 solidPen(), hollowBrush());
         }},
        {"a hollow path: points before the first figure are skipped",
         [](Drawing& d) {
             // The point (7, 7) comes before any MOVE and so belongs to no figure. What remains is
             // the line from (0, 0) to (50, 0).
             d.path({pt(7, 7), pt(0, 0), pt(50, 0)}, {VEC_PT_LINE, VEC_PT_MOVE, VEC_PT_LINE}, solidPen(),
                    hollowBrush());
         }},
        {"a hollow path: no points: one empty record", [](Drawing& d) { d.path({}, {}, solidPen(), hollowBrush()); }},
    };
    t.insert(t.end(), std::begin(fixed), std::end(fixed));
    // Each kind with a solid and a dashed pen.
    {
        // The drawing functions below capture these lists by value. They are kept in the table and
        // run long after this block has ended, so a reference would dangle.
        const std::vector<VecPoint> corners = {pt(0, 0), pt(300, 0), pt(300, 200)};
        // Four points make one cubic: the start, two controls and the end.
        const std::vector<VecPoint> curve = {pt(0, 0), pt(100, 300), pt(200, -100), pt(300, 200)};
        const std::vector<uint8_t> pathKinds = {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE};
        const struct {
            const char* name;
            // The pen is a parameter so that one function serves both the solid and the dashed
            // entry of its kind.
            std::function<void(Drawing&, const VecPen&)> add;
        } kinds[] = {
            {"line", [](Drawing& d, const VecPen& p) { d.line(pt(0, 0), pt(300, 200), p); }},
            {"rectangle",
             [](Drawing& d, const VecPen& p) { d.rectangle(pt(0, 0), pt(300, 200), p, solidBrush(0xFF)); }},
            {"polyline", [=](Drawing& d, const VecPen& p) { d.polyline(corners, p); }},
            {"polygon", [=](Drawing& d, const VecPen& p) { d.polygon(corners, p, solidBrush(0xFF)); }},
            {"path", [=](Drawing& d, const VecPen& p) { d.path(corners, pathKinds, p, solidBrush(0xFF)); }},
            {"curve", [=](Drawing& d, const VecPen& p) { d.polyBezier(curve, p); }},
            {"ellipse", [](Drawing& d, const VecPen& p) { d.ellipse(pt(150, 100), 150, 100, p, solidBrush(0xFF)); }},
            {"text", [](Drawing& d, const VecPen& p) { d.text(pt(100, 100), u"lo", 40.0, p); }},
        };
        for (const auto& k : kinds) {
            // A copy is taken because k refers to an array that ends with this block. The stored
            // lambdas then each own the function they call.
            const auto add = k.add;
            // Each of the eight kinds gives two entries, named for example "a line drawn solid"
            // and "a line dashed". Colour and width are the same in both, so the dashes are the
            // difference.
            t.push_back(
                {std::string("a ") + k.name + " drawn solid", [add](Drawing& d) { add(d, solidPen(0x102030, 3)); }});
            t.push_back({std::string("a ") + k.name + " dashed",
                         [add](Drawing& d) { add(d, pen(VEC_PEN_DASH, 3, 3, 0x102030)); }});
        }
    }
    // A line in each Windows dash style.
    for (int32_t style : {VEC_PEN_DASH, VEC_PEN_DOT, VEC_PEN_DASH_DOT, VEC_PEN_DASH_DOT_DOT})
        t.push_back({"a line dashed in style " + std::to_string(style),
                     [style](Drawing& d) { d.line(pt(0, 0), pt(1000, 0), pen(style, 5, 5, 0x102030)); }});
    // A line with each pen style, join and cap.
    {
        const struct {
            const char* name;
            VecPen pen;
        } pens[] = {
            {"plain pen: nothing beyond size and colour", solidPen(0, 10)},
            {"dash lengths of standard style 8", withDashes(solidPen(0, 10), {164, 55, 18, 55})},
            {"dash lengths of no style: the nearest, 2 (145 on, 73 off)", withDashes(solidPen(0, 10), {150, 70})},
            {"mitred, square ends", withJoinAndCap(solidPen(0, 10), VEC_JOIN_MITER, VEC_CAP_SQUARE)},
            {"bevelled, butt ends", withJoinAndCap(solidPen(0, 10), VEC_JOIN_BEVEL, VEC_CAP_BUTT)},
        };
        for (const auto& c : pens) {
            // The pen is copied out of the local array for the same reason as the functions above:
            // the lambda outlives it.
            const VecPen p = c.pen;
            t.push_back({std::string("a line: ") + c.name, [p](Drawing& d) { d.line(pt(0, 0), pt(100, 0), p); }});
        }
    }
}

// Builds the whole table in order: the literal list first, then the entries made in loops over
// units, dash styles and scales, and last those of addWriterFixtures. The entries only hold
// functions, so no drawing is made here. A drawing comes into being when its build is called.
std::vector<SaveFixture> makeFixtures() {
    std::vector<SaveFixture> t = {
        // The round-trip pictures.
        {"every kind",
         [](Drawing& d) {
             // The bitmap is a local and ends with the lambda, while the drawing lives on, so the
             // drawing must not depend on it after this call. Its pixels have to be put in before
             // it is handed over.
             Bitmap bitmap(4, 2);
             everyKindPixels(bitmap);
             everyKind(d, bitmap.get());
         }},
        {"shapes the format keeps exactly",
         [](Drawing& d) {
             Bitmap bitmap(4, 2);
             // Four pixels of three bytes fill 12 bytes, so no padding is needed. The second row
             // ends in the unequal bytes 10, 200, 30, where a swap of any two channels shows.
             bitmap.putRow(0, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255});
             bitmap.putRow(1, {255, 255, 0, 0, 0, 0, 128, 128, 128, 10, 200, 30});
             d.rectangle(pt(0, 0), pt(400, 300), solidPen(0x0000FF, 2), solidBrush(0x00FF00));
             d.polygon({pt(50, 50), pt(150, 60), pt(100, 150)}, solidPen(0, 1), solidBrush(0x00FFFF));
             d.polygon({pt(250, 50), pt(350, 60), pt(300, 150)}, solidPen(0x112233, 3), hollowBrush());
             // The last point is far from the first, so this stays a polyline and does not come
             // back as a closed figure.
             d.polyline({pt(10, 20), pt(200, 40), pt(390, 290)}, solidPen(0xFF0000, 3));
             // The box of 80 by 40 units gives each pixel of the 4 by 2 bitmap a square of 20
             // units.
             d.raster(pt(200, 180), pt(280, 220), bitmap.get());
         }},
        {"objects without a pen",
         [](Drawing& d) {
             // The first rectangle has a pen so that there is one in force to turn off. If it
             // stayed on, the two objects after it would gain an outline.
             d.rectangle(pt(0, 0), pt(100, 100), solidPen(0xFF0000, 5), solidBrush(0));
             d.rectangle(pt(20, 20), pt(80, 80), noPen(), solidBrush(0x804020));
             d.polygon({pt(10, 10), pt(90, 10), pt(50, 90)}, noPen(), solidBrush(0x00FF00));
         }},
        {"hatch over a black fill",
         [](Drawing& d) {
             // A WPG1 hatch paints its lines only: its fill colour (black
             // here) must not come back as a solid area.
             VecBrush hatch = wpgtest::makeBrush(VEC_BRUSH_HATCHED, 0x000000);
             // The brush is given as hatched twice, once to makeBrush and once in brushType. Line
             // colour and spacing are fields of their own, apart from the fill colour.
             hatch.brushType = VEC_BRUSH_TYPE_HATCHED;
             hatch.lineColor = 0x0000FF;
             hatch.lineSpacing = 4;
             d.rectangle(pt(0, 0), pt(100, 100), solidPen(0xFF0000, 1), hatch);
             d.polygon({pt(10, 10), pt(90, 10), pt(50, 90)}, solidPen(0xFF0000, 1), hatch);
         }},
        {"ring with an outline",
         [](Drawing& d) {
             d.rectangle(pt(0, 0), pt(400, 300), noPen(), solidBrush(0xFFFFFF));
             ring(d, 150, 100, solidPen(0x00FF00, 1));
         }},
        {"ring without a pen",
         [](Drawing& d) {
             d.rectangle(pt(0, 0), pt(400, 300), noPen(), solidBrush(0xFFFFFF));
             ring(d, 150, 100, noPen());
         }},
        {"nested squares beyond a one-byte record count",
         [](Drawing& d) {
             d.rectangle(pt(0, 0), pt(400, 300), noPen(), solidBrush(0xFFFFFF));
             ring(d, 150, 100, noPen(), 5);
             // 300 is beyond 255, the most one byte can count, while the 5 of the call before
             // stays below it.
             ring(d, 10, 10, noPen(), 300);
         }},
        {"every feature", everyFeature},
        {"tall raster", [](Drawing& d) { tallRaster(d, false); }},
        {"tall turned raster", [](Drawing& d) { tallRaster(d, true); }},
        {"wide raster",
         [](Drawing& d) {
             // The raster is 40,000 pixels wide, over the signed 16-bit limit, but is drawn only
             // 4,000 units wide. One row takes 120,000 bytes.
             Bitmap bitmap(40000, 2);
             d.raster(pt(0, 0), pt(4000, 20), bitmap.get());
         }},
        {"a hidden layer", layers},
        {"hatches", [](Drawing& d) { hatchedShapes(d, Fault::None); }},
        {"Windows dashes", [](Drawing& d) { dashedStyles(d, Fault::None); }},
        {"a page with a margin",
         [](Drawing& d) {
             // The frame is larger than the shapes on all sides, which end at (6000, 4000), so the
             // empty margin has to come from the frame. The zeros mean no page colour.
             framed(d, {0, 0, 12000, 9000}, {0, 0, 0, 0});
         }},
        {"a slide cutting its outline",
         [](Drawing& d) {
             // The frame cuts the rectangle at x = 1000, x = 5000 and y = 1000, while its edge at
             // y = 4000 lies exactly on the frame's. The page colour fills the same box.
             framed(d, {1000, 1000, 5000, 4000}, {1000, 1000, 5000, 4000});
         }},
        {"no page: the extent",
         [](Drawing& d) {
             framed(d, {0, 0, 0, 0}, {0, 0, 0, 0});
         }},
        {"a page colour over part of the drawing",
         [](Drawing& d) {
             // The page box lies wholly inside the shapes' bounds and no frame is set, so the
             // extent must still come from the shapes and not from the page.
             framed(d, {0, 0, 0, 0}, {2000, 2000, 3000, 3000});
         }},
        {"stars",
         [](Drawing& d) {
             d.polygon(star(400, 200, 150, 120), solidPen(0x000000, 2), solidBrush(0x3060C0));
             d.polygon(star(7000, 200, 150, 60), noPen(), solidBrush(0xC06030));
         }},

        // Shapes whose read-back form differs from what was handed over: a
        // rectangle comes back as a polygon, a polyline that returns to its
        // start as a hollow polygon, an unfilled object with a white brush.
        {"hollow rectangle",
         [](Drawing& d) { d.rectangle(pt(100, 100), pt(900, 600), solidPen(0x204060, 30), hollowBrush()); }},
        {"filled rectangle",
         [](Drawing& d) { d.rectangle(pt(100, 100), pt(900, 600), solidPen(0x204060, 30), solidBrush(0x80C0E0)); }},
        {"polygon whose last point is its first",
         [](Drawing& d) {
             // This is the triangle of the next entry with its first corner repeated at the end.
             // Together they show whether a repeated corner is told apart from an implied close.
             d.polygon({pt(0, 0), pt(500, 0), pt(250, 400), pt(0, 0)}, solidPen(0, 10), solidBrush(0xFF0000));
         }},
        {"polygon left open",
         [](Drawing& d) {
             d.polygon({pt(0, 0), pt(500, 0), pt(250, 400)}, solidPen(0, 10), solidBrush(0xFF0000));
         }},
        {"hollow polygon",
         [](Drawing& d) {
             d.polygon({pt(0, 0), pt(500, 0), pt(250, 400)}, solidPen(0, 10), hollowBrush());
         }},
        {"polyline that comes back to its start",
         [](Drawing& d) {
             // The end (10.4, 10.8) is not equal to the start (10, 10) as handed over. It becomes
             // equal only once both are truncated to whole units; rounding would give (10, 11).
             d.polyline({pt(10, 10), pt(600, 10), pt(600, 500), pt(10.4, 10.8)}, solidPen(0x0000FF, 40));
         }},
        {"closed straight path ending on its first point",
         [](Drawing& d) {
             // The CLOSE point already lies on the start, so the closing edge has no length.
             d.path({pt(0, 0), pt(400, 0), pt(400, 300), pt(0, 0)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(0, 10), solidBrush(0x00FF00));
         }},
        {"hollow objects between filled ones of other colours",
         [](Drawing& d) {
             d.rectangle(pt(0, 0), pt(300, 300), solidPen(0, 10), solidBrush(0x0000FF));
             // The hollow ellipse carries 0x00FF00, which is also the fill of the last rectangle.
             // If the colour of a hollow brush were remembered as set, that rectangle would
             // wrongly skip its own brush and take an earlier fill.
             d.ellipse(pt(500, 500), 200, 100, solidPen(0, 10), hollowBrush(0x00FF00));
             d.polygon({pt(0, 0), pt(500, 0), pt(250, 400)}, solidPen(0, 10), hollowBrush(0x123456));
             d.rectangle(pt(600, 0), pt(900, 300), solidPen(0, 10), solidBrush(0x00FF00));
         }},
        {"hollow closed path",
         [](Drawing& d) {
             d.path({pt(0, 0), pt(400, 0), pt(400, 300), pt(0, 300)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(0, 10), hollowBrush());
         }},
        {"hollow ring path", [](Drawing& d) { ring(d, 0, 0, solidPen(0, 10), 2, hollowBrush()); }},
        {"hollow path of two closed curves",
         [](Drawing& d) {
             // Each figure has seven points, a start and two curves of three, and ends where it
             // began. The second MOVE comes at the eighth point, and the kinds must match that
             // split.
             d.path({pt(0, 0), pt(100, 200), pt(300, 200), pt(400, 0), pt(300, -100), pt(100, -100), pt(0, 0),
                     pt(500, 0), pt(600, 100), pt(700, 100), pt(800, 0), pt(700, -100), pt(600, -100), pt(500, 0)},
                    {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER,
                     VEC_PT_BEZIER_CLOSE, VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER,
                     VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE},
                    solidPen(0, 10), hollowBrush());
         }},
        {"hollow path of an open and a closed figure",
         [](Drawing& d) {
             // The first three points are left open and the last four are closed, so no edge may
             // appear from (400, 300) to (0, 0).
             d.path({pt(0, 0), pt(400, 0), pt(400, 300), pt(500, 0), pt(900, 0), pt(900, 300), pt(500, 300)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE},
                    solidPen(0, 10), hollowBrush());
         }},
        {"filled path of an open and a closed figure",
         [](Drawing& d) {
             // The same figures as in the hollow case above, now with a fill, so only the brush
             // differs.
             d.path({pt(0, 0), pt(400, 0), pt(400, 300), pt(500, 0), pt(900, 0), pt(900, 300), pt(500, 300)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE},
                    solidPen(0, 10), solidBrush(0xFF8000));
         }},
        {"filled open curve",
         [](Drawing& d) {
             d.path({pt(0, 0), pt(0, 100), pt(100, 100), pt(100, 0)},
                    {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER}, solidPen(0x000080, 4),
                    solidBrush(0x80FF80));
         }},
        {"filled open corners without a pen",
         [](Drawing& d) {
             // With no pen, the fill is the only thing that shows this path at all.
             d.path({pt(0, 0), pt(400, 0), pt(400, 300)}, {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE}, noPen(),
                    solidBrush(0x0080FF));
         }},
        {"hatched ring path",
         [](Drawing& d) { ring(d, 0, 0, solidPen(0, 10), 2, hatchBrush(0xFF0000, 10, 30, true)); }},
        {"raster with a resolution",
         [](Drawing& d) {
             Bitmap bitmap(3, 2);
             // Only the top row is put in here; the second keeps what the Bitmap was made with.
             bitmap.putRow(0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
             // The two resolutions differ, so exchanging them would show.
             bitmap.get().resolutionX = 75;
             bitmap.get().resolutionY = 150;
             d.raster(pt(0, 0), pt(300, 200), bitmap.get());
         }},
        {"hatched rectangle and polygon",
         [](Drawing& d) {
             VecBrush hatch = wpgtest::makeBrush(VEC_BRUSH_HATCHED, 0x000000);
             hatch.brushType = VEC_BRUSH_TYPE_HATCHED;
             hatch.lineColor = 0x0000FF;
             hatch.lineSpacing = 7;
             // This hatch is turned by 30 degrees and laid over both a rectangle and a polygon, so
             // the two shapes must agree on its angle and spacing.
             hatch.lineAngle = 30.0;
             d.rectangle(pt(0, 0), pt(1000, 700), solidPen(0xFF0000, 10), hatch);
             d.polygon({pt(100, 100), pt(900, 100), pt(500, 650)}, solidPen(0, 10), hatch);
         }},
        {"a lone dash", [](Drawing& d) { d.line(pt(10, 10), pt(14, 10), wpgtest::squarePen(VEC_PEN_DASH, 1, 0xFF)); }},
        {"text outlines of one colour one after the other",
         [](Drawing& d) {
             // Nothing changes the pen between the two texts, so the second finds its colour
             // already set. They must still stay two objects.
             d.text(pt(100, 400), u"One", 120.0, solidPen(0x204080));
             d.text(pt(100, 200), u"Two", 120.0, solidPen(0x204080));
         }},
        {"the pinned straight shapes",
         [](Drawing& d) {
             Bitmap bitmap(4, 2);
             pinnedDrawing(d, bitmap);
         }},

        // The file as a whole.
        {"an empty drawing", [](Drawing&) {}},
        {"a drawing that takes several kernel writes",
         [](Drawing& d) {
             // A 200 x 200 raster is 120,000 bytes of pixels.
             Bitmap bitmap(200, 200);
             d.line(pt(0, 0), pt(100, 100), solidPen(0xFF));
             d.rectangle(pt(0, 0), pt(50, 50), solidPen(0), solidBrush(0x00FF00));
             d.raster(pt(0, 0), pt(200, 200), bitmap.get());
             // The ellipse comes after the large raster, so small records have to follow the
             // pixels correctly too.
             d.ellipse(pt(100, 100), 40, 20, solidPen(0), solidBrush(0x0000FF));
         }},

        // Coordinates and figures at the records' limits.
        {"a line from a fractional point",
         [](Drawing& d) { d.line(pt(10.9, -2.2), pt(300.0, 30000.0), solidPen(0x0000FF, 3)); }},
        {"a long polyline", [](Drawing& d) { d.polyline(zigzag(40000), solidPen()); }},
        {"a 7,000-point filled polygon", [](Drawing& d) { d.polygon(zigzag(7000), solidPen(), solidBrush(0xFF)); }},
        {"a 40,000-point hollow polygon", [](Drawing& d) { d.polygon(zigzag(40000), solidPen(), hollowBrush()); }},
        {"a 40,000-point filled polygon", [](Drawing& d) { d.polygon(zigzag(40000), solidPen(), solidBrush(0xFF)); }},
        {"a 40,000-point filled path figure", longFilledPath},
        {"a filled path of a 40,000-point figure and a square",
         [](Drawing& d) {
             std::vector<VecPoint> points = zigzag(40000);
             std::vector<uint8_t> kinds(points.size(), VEC_PT_LINE);
             kinds[0] = VEC_PT_MOVE;
             // The close must be set before the square is added, because back() means the last
             // kind at this moment. Set later, it would mark the square and leave the long figure
             // open.
             kinds.back() = VEC_PT_CLOSE;
             // The square adds four points and, below, four kinds, which keeps both lists at
             // 40,004. Its coordinates stay under 32,767.
             for (auto q : {pt(31000, 0), pt(32000, 0), pt(32000, 1000), pt(31000, 1000)}) points.push_back(q);
             kinds.insert(kinds.end(), {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE});
             d.path(points, kinds, solidPen(), solidBrush(0xFF));
         }},
        {"a hollow path of a 40,000-point figure and a square",
         [](Drawing& d) {
             std::vector<VecPoint> points = zigzag(40000);
             std::vector<uint8_t> kinds(points.size(), VEC_PT_LINE);
             kinds[0] = VEC_PT_MOVE;
             kinds.back() = VEC_PT_CLOSE;
             for (auto q : {pt(31000, 0), pt(32000, 0), pt(32000, 1000), pt(31000, 1000)}) points.push_back(q);
             kinds.insert(kinds.end(), {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE});
             // The same two figures as in the filled case, but an outline alone has no fill to
             // split into pieces.
             d.path(points, kinds, solidPen(0x800000, 30), hollowBrush());
         }},
        {"a 40,000-point polygon of a linear gradient",
         [](Drawing& d) {
             VecBrush b = solidBrush(0x0000FF);
             b.gradientKind = VEC_GRADIENT_LINEAR;
             b.gradientColor = 0xFF0000;
             // The angle is set without a box or matrix here, unlike in turnedGradientZigzag.
             b.gradientAngle = 30.0f;
             d.polygon(zigzag(40000), solidPen(), b);
         }},
        {"a 40,000-point polygon of a turned radial gradient", [](Drawing& d) { turnedGradientZigzag(d, false); }},
        {"a 40,000-point path figure of a turned radial gradient", [](Drawing& d) { turnedGradientZigzag(d, true); }},
        {"a hollow 40,000-point path figure",
         [](Drawing& d) {
             std::vector<VecPoint> points = zigzag(40000);
             std::vector<uint8_t> kinds(points.size(), VEC_PT_LINE);
             kinds[0] = VEC_PT_MOVE;
             kinds.back() = VEC_PT_CLOSE;
             d.path(points, kinds, solidPen(), hollowBrush());
         }},
        {"a 33,333-node curve",
         [](Drawing& d) {
             std::vector<VecPoint> points = zigzag(100000);
             // A chain of cubics needs one start and then whole groups of three, so the rest is
             // cut off. Here 99,999 / 3 * 3 is 99,999 and all 100,000 points stay; 12 points would
             // be cut to 10. The list must not be empty, or size() - 1 would wrap round.
             points.resize(1 + (points.size() - 1) / 3 * 3);
             d.polyBezier(points, solidPen());
         }},
        {"a filled 33,333-node curved path",
         [](Drawing& d) {
             std::vector<VecPoint> points = zigzag(100000);
             points.resize(1 + (points.size() - 1) / 3 * 3);
             std::vector<uint8_t> kinds(points.size(), VEC_PT_BEZIER);
             kinds[0] = VEC_PT_MOVE;
             // The last point ends a whole group of three, thanks to the resize above, so it can
             // close the figure as a curve. The 33,333 curves are more than a signed 16-bit count
             // holds.
             kinds.back() = VEC_PT_BEZIER_CLOSE;
             d.path(points, kinds, solidPen(), solidBrush(0xFF));
         }},
        {"an empty filled path", [](Drawing& d) { d.path({}, {}, solidPen(), solidBrush(0xFF)); }},
        {"points before a path's first figure",
         [](Drawing& d) {
             d.path({pt(7, 7), pt(0, 0), pt(50, 0)}, {VEC_PT_LINE, VEC_PT_MOVE, VEC_PT_LINE}, solidPen(),
                    hollowBrush());
         }},
        {"the 16-bit extremes", [](Drawing& d) { d.line(pt(-32768.9, 32766.9), pt(0, 0), noPen()); }},
        {"a line end at 40000", [](Drawing& d) { d.line(pt(10.9, -2.2), pt(300, 40000), solidPen()); }},
    };
    // A rectangle in whole and fractional units per inch.
    for (double units : {118.0, 1200.0, 96.4, 2540.0})
        t.push_back({"units per inch " + std::to_string(units), [units](Drawing& d) {
                         // At 118 units per inch the rectangle below measures 2 by 1 inches, and
                         // at 1200 about 0.2 by 0.1. The entry's name comes from std::to_string,
                         // which writes six decimals, so it must be looked up as "units per inch
                         // 118.000000".
                         ASSERT_EQ(vecSetUnitsPerInch(d.get(), units), FLT_SUCCESS);
                         d.rectangle(pt(0, 0), pt(236, 118), solidPen(0, 1), solidBrush(0x00FF00));
                     }});
    // Outlines of each Windows dash style at several pen widths.
    for (int32_t style : {VEC_PEN_DASH, VEC_PEN_DOT, VEC_PEN_DASH_DOT, VEC_PEN_DASH_DOT_DOT})
        for (int32_t width = 0; width <= 5; ++width)
            t.push_back({"dash style " + std::to_string(style) + " width " + std::to_string(width),
                         [style, width](Drawing& d) { dashedShapes(d, style, width); }});
    // Large coordinates and long figures, scaled.
    const struct {
        const char* name;
        double scale; // world units per picture unit
        int points;
    } scaled[] = {
        {"7,000-point figure in 16 bits", 20.0, 7000},
        {"40,000-point figure: fill pieces and outline pieces", 20.0, 40000},
        {"coordinates beyond 16 bits", 2000.0, 400},
        {"7,000 points at 32 bits", 2000.0, 7000},
    };
    // The lambda captures c by value, since the array ends with this function. The name pointer in
    // the copy stays good because it points to a string literal.
    for (const auto& c : scaled)
        t.push_back({c.name, [c](Drawing& d) {
                         // The picture is 400 by 300 units before scaling. At 20 it spans 8000 by
                         // 6000, which fits in 16 bits, and at 2000 it spans 800,000 by 600,000,
                         // which does not.
                         d.rectangle(pt(0, 0), pt(400 * c.scale, 300 * c.scale), noPen(), solidBrush(0xFFFFFF));
                         // Centre, size and pen width all grow with the scale, so the star keeps
                         // its proportions. At 20 the centre is (4000, 3000).
                         d.polygon(star(c.points, 200 * c.scale, 150 * c.scale, 120 * c.scale),
                                   solidPen(0x000000, static_cast<int32_t>(c.scale)), solidBrush(0x3060C0));
                         // The pen stays at 1 whatever the scale, so beside the star's outline
                         // this line gets relatively thinner as the picture grows.
                         d.line(pt(10 * c.scale, 10 * c.scale), pt(390 * c.scale, 20 * c.scale), solidPen(0xFF0000, 1));
                     }});
    addWriterFixtures(t);
    return t;
}

} // namespace

// Gives out the one shared table, built on the first call and kept until the program ends, so
// references to its entries stay valid. The language makes sure that a static local is built only
// once, even if several threads come here together.
const std::vector<SaveFixture>& saveFixtures() {
    static const std::vector<SaveFixture> table = makeFixtures();
    return table;
}

// Finds a fixture by its exact name and draws it into d, searching from the front so that the
// first of two equal names wins. An unknown name is reported as a failure that does not stop the
// caller, which then goes on with the drawing untouched. An ASSERT that fails inside build
// likewise ends only that function, so a caller that must stop has to check for it.
void buildFixture(Drawing& d, const std::string& name) {
    for (const SaveFixture& f : saveFixtures()) {
        if (f.name == name) {
            f.build(d);
            return;
        }
    }
    ADD_FAILURE() << "no save fixture named \"" << name << "\"";
}

} // namespace savetest
