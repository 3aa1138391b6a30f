// Painting in bands: the pixels do not depend on the number of threads, and
// differ from one replay of the whole drawing by at most 2/255 per channel.
// The scenes put what is hard for bands (hairlines, edges on band borders,
// shapes far larger than the picture, hatches, text, scaled rasters) across
// the band borders.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/vector/band_paint.h"
#include "kernel/vector/paint_internal.h"
#include "kernel/vector/view.h"
#include "paint_canvas.h"
#include "support/checked_records.h"
#include "wpg/cairo_paint.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

using wpgtest::makeBrush;
using wpgtest::point;
using wpgtest::solidBrush;
using wpgtest::squarePen;

// Not a multiple of the band height, so the last band is a short one.
constexpr int32_t kWidth = 301;
constexpr int32_t kHeight = 4 * wpg::vec::kMinBandRows + 7;
constexpr int32_t kBand = wpg::vec::kMinBandRows;

// A drawing whose world is the device flipped: the frame (0,0)-(kWidth,
// kHeight) makes the view scale 1, so device row y is world y kHeight - y.
struct Scene : paintcanvas::DrawingBuilder {

    // The frame is set before a scene adds its records, and finish() gives the viewport the same
    // size. The scene functions can therefore give coordinates in device pixels and turn rows over
    // with wy().
    Scene() { frame(0, 0, kWidth, kHeight); }

    // World y of device row y.
    static double wy(double deviceY) { return kHeight - deviceY; }

    void ellipse(double cx, double cy, double rx, double ry, const VecPen& pen, const VecBrush& brush) {
        auto r = wpgtest::checkedRecord<VecEllipse>(VEC_KIND_ELLIPSE);
        r.centre = point(cx, cy);
        r.radiusX = rx;
        r.radiusY = ry;
        r.pen = pen;
        r.brush = brush;
        add(VEC_KIND_ELLIPSE, &r);
    }
    // The record points into `points`, which lives until this function returns, so the pointer is
    // good for the call to add and no longer.
    void polygon(std::vector<VecPoint> points, const VecPen& pen, const VecBrush& brush) {
        auto r = wpgtest::checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
        r.points = points.data();
        r.pointCount = static_cast<int32_t>(points.size());
        r.pen = pen;
        r.brush = brush;
        r.closed = 1;
        add(VEC_KIND_POLYGON, &r);
    }
    void polyline(std::vector<VecPoint> points, const VecPen& pen) {
        auto r = wpgtest::checkedRecord<VecPolyline>(VEC_KIND_POLYLINE);
        r.points = points.data();
        r.pointCount = static_cast<int32_t>(points.size());
        r.pen = pen;
        add(VEC_KIND_POLYLINE, &r);
    }
    void text(double x, double y, double height, int32_t escapement, uint32_t colour, const std::string& s) {
        // Each char becomes one 16-bit unit, which is right for ASCII text; the zero pushed after
        // it ends the string, since the record carries no length.
        std::vector<uint16_t> chars(s.begin(), s.end());
        chars.push_back(0);
        auto t = wpgtest::checkedRecord<VecText>(VEC_KIND_TEXT);
        t.position = point(x, y);
        t.text = chars.data();
        t.alignment = VEC_ALIGN_LEFT | VEC_ALIGN_BASELINE;
        t.height = height;
        t.pen = squarePen(VEC_PEN_SOLID, 1, colour);
        // Escapement counts tenths of a degree, as in a Windows LOGFONT: 450 in texts() is a
        // baseline turned by 45 degrees.
        t.font.lfEscapement = escapement;
        const char* face = "DejaVu Sans";
        for (int i = 0; face[i]; ++i) t.font.lfFaceName[i] = static_cast<uint16_t>(face[i]);
        add(VEC_KIND_TEXT, &t);
    }
    // A w x h raster of 24-bit pixels from `colour(x, y)`, in the box.
    void raster(int32_t w, int32_t h, double x0, double y0, double x1, double y1,
                const std::function<uint32_t(int32_t, int32_t)>& colour, const double* placement = nullptr) {
        auto r = wpgtest::checkedRecord<VecRaster>(VEC_KIND_RASTER);
        r.bitmapRecordSize = sizeof(int32_t) + sizeof(ImgBitmap);
        // A failed ASSERT returns from raster() alone: the scene then lacks this picture, and the
        // building of it goes on.
        ASSERT_EQ(imgCreateBitmap(&r.bitmap, sizeof(ImgBitmap), 1, w, h, 24, 1, 0, 1, 0, 0), FLT_SUCCESS);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Rows are stepped by bytesPerRow, not 3 * w, as a row may be padded: 13 pixels
                // take 39 bytes, which is no multiple of 4.
                uint8_t* p = r.bitmap.pixels + y * r.bitmap.bytesPerRow + 3 * x;
                const uint32_t c = colour(x, y);
                // The high byte goes first: 0x203040 is stored as 0x20, 0x30, 0x40.
                p[0] = static_cast<uint8_t>(c >> 16);
                p[1] = static_cast<uint8_t>(c >> 8);
                p[2] = static_cast<uint8_t>(c);
            }
        r.cornerA = point(x0, y0);
        r.cornerB = point(x1, y1);
        if (placement != nullptr) {
            r.bitmap.placed = 1;
            // Copies as many bytes as the field holds, so the caller's array must be at least that
            // long; rasters() passes six doubles.
            std::memcpy(r.bitmap.placement, placement, sizeof r.bitmap.placement);
        }
        add(VEC_KIND_RASTER, &r);
        // The pixels belong to this function and are freed once the record has been added.
        imgFreeBitmap(&r.bitmap);
    }

    // Call this after the records are added and before painting. Viewport and frame have the same
    // size, which gives the scale of 1 that wy() counts on; paintOption 0 paints antialiased and 1
    // does not.
    void finish(bool antialias) {
        drawing.viewport = VecRect{0, 0, kWidth, kHeight};
        drawing.paintOption = antialias ? 0 : 1;
        EXPECT_EQ(vecResetTransform(&drawing, 0, 0), FLT_SUCCESS);
        EXPECT_EQ(vecResetCamera(&drawing, 0), FLT_SUCCESS);
        EXPECT_EQ(vecResetView(&drawing, 0), FLT_SUCCESS);
        EXPECT_EQ(vecSetPan(&drawing, VecIntPoint{0, 0}), FLT_SUCCESS);
    }
};

using paintcanvas::hatchBrush;

void thinLines(Scene& s) {
    // The angles run 0, 7, ... 175, which makes 26 lines from one point, each ending on an ellipse
    // of radii 140 and 125. Their slopes go from flat to nearly upright and back, so hairlines
    // meet the band borders at many angles.
    for (int a = 0; a < 180; a += 7) {
        const double t = a * 3.14159265358979 / 180.0;
        s.line(150, 130, 150 + 140 * std::cos(t), 130 + 125 * std::sin(t), squarePen(VEC_PEN_SOLID, 0, 0x0000C0));
    }
    // Horizontal hairlines on, just above and just below the band borders.
    const double rows[] = {0.5,       kBand - 0.5,     kBand,        kBand + 0.25, 2 * kBand - 0.75,
                           2 * kBand, 3 * kBand + 0.5, kHeight - 0.5};
    // Device row n covers n to n + 1. So kBand - 0.5 is the middle of the first band's last row,
    // while kBand itself lies on the border, where a hairline's coverage can be shared by the rows
    // of two bands.
    for (double y : rows) s.line(5, Scene::wy(y), 296, Scene::wy(y), squarePen(VEC_PEN_SOLID, 0, 0x008000));
    s.line(7.5, 0, 7.5, kHeight, squarePen(VEC_PEN_DOT, 0, 0xC00000));
    // Falls 6 rows over 260 pixels and crosses the border near x = 150, so the dashes close to it
    // have their coverage split between two bands.
    s.line(20, Scene::wy(kBand - 3), 280, Scene::wy(kBand + 3), squarePen(VEC_PEN_DASH, 1, 0x800080));
}

void hugeShapes(Scene& s) {
    // With radii of 5000 and 3000 the outline lies far outside the picture, and the fill covers
    // every pixel.
    s.ellipse(150, 130, 5000, 3000, squarePen(VEC_PEN_SOLID, 3, 0x0000FF), solidBrush(0xE0E0FF));
    // The corners at 1e7 lie beyond the range of cairo's 24.8 fixed point coordinates, about 8.39
    // million. The picture is wholly inside the triangle, so its fill hides the ellipse before it.
    s.polygon({point(-1e7, -1e7), point(1e7, 2e3), point(160, 1e7)}, squarePen(VEC_PEN_SOLID, 2, 0x004000),
              solidBrush(0x80FF80));
    // Runs through the world origin with a slope of 3/4, so it does show: at x = 150 its middle is
    // at world y 112.5.
    s.line(-4000, -3000, 4000, 3000, squarePen(VEC_PEN_SOLID, 40, 0x404040));
    // Hollow, with an outline some 3000 pixels from a picture only a few hundred across: no pixel
    // of it shows, and every band has to come out unmarked by it.
    s.ellipse(150, Scene::wy(2 * kBand), 3000, 3000.5, squarePen(VEC_PEN_SOLID, 5, 0xFF0000),
              makeBrush(VEC_BRUSH_HOLLOW, 0));
}

// Every shape here crosses at least one band border, and the polygon, from row 10 to 3 * kBand +
// 5, crosses three. A pattern started afresh at the top of a band would show as a break in its
// lines.
void hatches(Scene& s) {
    s.rectangle(10, Scene::wy(kBand + 30), 140, Scene::wy(kBand - 30), squarePen(VEC_PEN_SOLID, 1, 0),
                hatchBrush(30.0, false, 0xFF0000, 5));
    s.polygon({point(150, Scene::wy(10)), point(290, Scene::wy(2 * kBand + 20)), point(170, Scene::wy(3 * kBand + 5))},
              squarePen(VEC_PEN_SOLID, 2, 0x000080), hatchBrush(45.0, true, 0x008000, 4));
    s.ellipse(80, Scene::wy(3 * kBand), 60, 40, squarePen(VEC_PEN_NONE, 0, 0), hatchBrush(0.0, false, 0x0000FF, 3));
    s.ellipse(220, Scene::wy(3 * kBand + 20), 70, 30, squarePen(VEC_PEN_NONE, 0, 0),
              hatchBrush(90.0, false, 0x00FFFF, 2));
}

// Each baseline is placed so that glyphs straddle a border. The small print sits 2 rows below one
// with a height of 9, so its letters are cut near the foot.
void texts(Scene& s) {
    s.text(10, Scene::wy(kBand + 20), 50, 0, 0x000000, "Bands Eg");
    s.text(20, Scene::wy(3 * kBand + 30), 120, 0, 0x0000A0, "Wg");
    s.text(160, Scene::wy(kHeight - 10), 40, 450, 0x006000, "slanted");
    s.text(5, Scene::wy(2 * kBand + 2), 9, 0, 0x400040, "small print on the band border");
}

// The factors keep each channel of the first raster within a byte: x * 19 is at most 228, y * 23
// at most 230 and (x + y) * 9 at most 198, so no channel spills into the next.
void rasters(Scene& s) {
    // Enlarged (smooth), reduced, and one turned through its placement.
    s.raster(13, 11, 10, Scene::wy(3 * kBand + 10), 150, Scene::wy(kBand - 20),
             [](int32_t x, int32_t y) { return (x * 19u) | (y * 23u) << 8 | ((x + y) * 9u) << 16; });
    // A checkerboard of 3-pixel squares, reduced from 400 to 130 pixels across, about 3.1 to 1.
    // Each device pixel then takes in about one square, so a small shift in sampling between bands
    // changes its colour.
    s.raster(400, 300, 160, Scene::wy(kBand + 40), 290, Scene::wy(10),
             [](int32_t x, int32_t y) { return ((x / 3 + y / 3) % 2) ? 0xFFFFFFu : 0x203040u; });
    const double turned[6] = {90, 50, -40, 70, 170, Scene::wy(2 * kBand + 60)};
    s.raster(
        31, 17, 130, Scene::wy(kHeight - 5), 300, Scene::wy(2 * kBand - 50),
        [](int32_t x, int32_t y) { return (x * 8u) << 8 | (y * 15u); }, turned);
}

void bandEdges(Scene& s) {
    const VecPen none = squarePen(VEC_PEN_NONE, 0, 0);
    // Filled edges exactly on, and a hair either side of, band borders.
    const double edges[] = {kBand, kBand - 0.001, kBand + 0.001, 2 * kBand + 0.5, 3 * kBand - 0.5};
    double x = 5;
    // Both rectangles of a pair have an edge at e, one above and one below, and share 20 columns,
    // so a gap or a doubled row at the border would show. The offset of 0.001 is finer than
    // cairo's 1/256 pixel step. The last pair ends at x = 175, clear of the circles.
    for (double e : edges) {
        s.rectangle(x, Scene::wy(e), x + 25, Scene::wy(e - 20), none, solidBrush(0x3060C0));
        s.rectangle(x + 5, Scene::wy(e + 20), x + 30, Scene::wy(e), none, solidBrush(0xC06030));
        x += 35;
    }
    // Circles resting on a border from above and below, a thick round cap
    // ending on one, a stroke running along one.
    s.ellipse(200, Scene::wy(kBand - 15), 15, 15, squarePen(VEC_PEN_SOLID, 1, 0), solidBrush(0x00C0C0));
    s.ellipse(240, Scene::wy(kBand + 15), 15, 15, squarePen(VEC_PEN_SOLID, 1, 0), solidBrush(0xC000C0));
    // The line stops 7 rows short, and half the width of 14 brings the cap exactly to the border.
    s.line(270, Scene::wy(2 * kBand - 30), 270, Scene::wy(2 * kBand - 7), squarePen(VEC_PEN_SOLID, 14, 0x606000));
    s.line(10, Scene::wy(3 * kBand), 290, Scene::wy(3 * kBand), squarePen(VEC_PEN_SOLID, 3, 0x000000));
    // A sharp miter join whose tip reaches into the next band, square caps
    // just short of a border.
    VecPen miter = squarePen(VEC_PEN_SOLID, 12, 0x008080);
    miter.join = VEC_JOIN_MITER;
    miter.cap = VEC_CAP_SQUARE;
    // The legs go 10 across and 37 down, about 15 degrees either side of the axis. A full miter is
    // then 6 / sin 15 degrees, about 23 long, so the tip reaches from kBand - 8 to about kBand +
    // 15.
    s.polyline({point(100, Scene::wy(kBand - 45)), point(110, Scene::wy(kBand - 8)), point(120, Scene::wy(kBand - 45))},
               miter);
    // The path ends 5 rows above the border, but the square cap adds half the width, 6, so the ink
    // goes one row past it.
    s.polyline({point(150, Scene::wy(3 * kBand - 40)), point(150, Scene::wy(3 * kBand - 5))}, miter);
    // The long edge drops from 2 * kBand - 1 to 2 * kBand + 1 over 100 pixels, so it crosses the
    // border almost level.
    s.polygon(
        {point(20, Scene::wy(2 * kBand + 1)), point(120, Scene::wy(2 * kBand - 1)), point(70, Scene::wy(kBand + 2))},
        squarePen(VEC_PEN_DASH_DOT, 2, 0x800000), solidBrush(0xFFFF00));
}

// A gradient brush over the world box (x0, y0)-(x1, y1), red to blue.
VecBrush gradientOver(uint8_t kind, float angle, double x0, double y0, double x1, double y1) {
    // Red is in the low byte, as in a Windows COLORREF: 0x0000FF is red and 0xFF0000 is blue.
    VecBrush b = solidBrush(0x0000FF);
    b.gradientKind = kind;
    b.gradientColor = 0xFF0000;
    b.gradientAngle = angle;
    b.gradientCentreX = b.gradientCentreY = 32750;
    const double box[4] = {x0, y0, x1, y1};
    std::memcpy(b.gradientBox, box, sizeof box);
    return b;
}

void gradients(Scene& s) {
    // A page of concentric rectangles (a mesh), then each kind across the
    // band borders, one turned through its matrix.
    const VecBrush page = gradientOver(VEC_GRADIENT_RECTANGULAR, 20, 0, 0, kWidth, kHeight);
    const VecPoint a = point(0, 0), b = point(kWidth, kHeight);
    // Set on the drawing itself, not added as a record, so it covers the page behind all the
    // shapes.
    ASSERT_EQ(vecSetPageBrush(&s.drawing, &page, &a, &b), FLT_SUCCESS);
    const VecPen none = squarePen(VEC_PEN_NONE, 0, 0);
    s.rectangle(10, Scene::wy(3 * kBand), 140, Scene::wy(kBand - 20), none,
                gradientOver(VEC_GRADIENT_LINEAR, 30, 10, Scene::wy(3 * kBand), 140, Scene::wy(kBand - 20)));
    s.ellipse(220, Scene::wy(2 * kBand), 70, 90, squarePen(VEC_PEN_SOLID, 2, 0),
              gradientOver(VEC_GRADIENT_RADIAL, 0, 150, Scene::wy(2 * kBand) - 90, 290, Scene::wy(2 * kBand) + 90));
    // The box here is in the brush's own coordinates, 60 by 40 from the origin; the matrix carries
    // it to its place in the world.
    VecBrush turned = gradientOver(VEC_GRADIENT_RECTANGULAR_ALT, 0, 0, 0, 60, 40);
    const double m[6] = {0.8, 0.6, -0.6, 0.8, 60, Scene::wy(kBand + 10)};
    std::memcpy(turned.gradientMatrix, m, sizeof m);
    // The corners are the box's corners put through m, a rotation with cosine 0.8 and sine 0.6.
    // For example (60, 40) gives 48 - 24 = 24 across and 36 + 32 = 68 up, added to m's offset: x =
    // 84. Change the box or the matrix and these points must follow.
    s.polygon({point(60, Scene::wy(kBand + 10)), point(108, Scene::wy(kBand + 10) + 36),
               point(84, Scene::wy(kBand + 10) + 68), point(36, Scene::wy(kBand + 10) + 32)},
              none, turned);
}

struct SceneCase {
    const char* name;
    void (*build)(Scene&);
};

// forEachScene walks this table, so a new scene needs an entry here to be painted by the tests
// that use it.
const SceneCase kScenes[] = {
    {"thin lines", thinLines}, {"huge shapes", hugeShapes}, {"hatches", hatches},     {"text", texts},
    {"rasters", rasters},      {"band edges", bandEdges},   {"gradients", gradients},
};

// The thread counts every scene is painted with: 1, 2, 7 and all cores.
std::vector<int32_t> threadCounts() {
    // Zero brings back the default, so the count read next is not one left by an earlier test. The
    // calling thread stays at the default afterwards. On some machines the default is 1, 2 or 7
    // too, and that count is simply tried twice.
    vecSetPaintThreads(0);
    return {1, 2, 7, vecGetPaintThreads()};
}

// Painted in bands of kBandRows on `threads` into a white 24-bit bitmap
// (through a bitmap context's cairo_t, as vecPaint paints it); its bytes.
std::vector<uint8_t> paintBitmap(VectorHandle* drawing, int32_t threads) {
    ImgBitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    EXPECT_EQ(imgCreateBitmap(&bitmap, sizeof bitmap, 1, kWidth, kHeight, 24, 1, 0, 1, 0, 0), FLT_SUCCESS);
    EXPECT_EQ(imgFillBitmap(&bitmap, 0xFFFFFF), FLT_SUCCESS);
    ImgPaintContext* context = imgCreatePaintContext(&bitmap);
    EXPECT_NE(context, nullptr);
    // The cairo_t comes from the context, so painting must be ended and the context deleted before
    // the pixels are read, and the bytes copied before the bitmap is freed.
    cairo_t* cr = imgBeginPaint(context);
    EXPECT_EQ(wpg::vec::paintInBands(cr, drawing, wpg::vec::drawingView(drawing), threads, kBand), FLT_SUCCESS);
    EXPECT_EQ(imgEndPaint(context), FLT_SUCCESS);
    EXPECT_EQ(imgDeletePaintContext(context), FLT_SUCCESS);
    // Whole rows are taken, padding included, so a stray write past the last pixel of a row would
    // count as a difference too.
    std::vector<uint8_t> bytes(bitmap.pixels, bitmap.pixels + static_cast<size_t>(bitmap.bytesPerRow) * kHeight);
    imgFreeBitmap(&bitmap);
    return bytes;
}

// An image surface of `format`, white (RGB24) or clear (ARGB32).
cairo_surface_t* blankSurface(cairo_format_t format) {
    cairo_surface_t* surface = cairo_image_surface_create(format, kWidth, kHeight);
    // A new cairo image surface starts as all zeros: that is already clear for ARGB32 but black
    // for RGB24, hence the white paint.
    if (format == CAIRO_FORMAT_RGB24) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_flush(surface);
    return surface;
}

std::vector<uint8_t> surfaceBytes(cairo_surface_t* surface) {
    // Cairo asks for a flush before the pixels are read directly, so that pending drawing has
    // reached memory.
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    return std::vector<uint8_t>(data, data + static_cast<size_t>(cairo_image_surface_get_stride(surface)) * kHeight);
}

// Painted in bands of kBandRows on `threads` onto an image surface.
std::vector<uint8_t> paintImage(VectorHandle* drawing, cairo_format_t format, int32_t threads) {
    cairo_surface_t* surface = blankSurface(format);
    cairo_t* cr = cairo_create(surface);
    // The band height is passed in directly, not chosen by bandRowsFor, so even a light scene is
    // split.
    EXPECT_EQ(wpg::vec::paintInBands(cr, drawing, wpg::vec::drawingView(drawing), threads, kBand), FLT_SUCCESS);
    cairo_destroy(cr);
    std::vector<uint8_t> bytes = surfaceBytes(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// vecPaint through a caller's cairo context; `prepare` may transform or
// clip it first.
std::vector<uint8_t> paintCaller(VectorHandle* drawing, cairo_format_t format, void (*prepare)(cairo_t*) = nullptr) {
    cairo_surface_t* surface = blankSurface(format);
    cairo_t* cr = cairo_create(surface);
    if (prepare != nullptr) prepare(cr);
    ImgPaintContext* context = imgCreateCairoPaintContext(cr, kWidth, kHeight);
    EXPECT_NE(context, nullptr);
    // No thread count goes in here: vecPaint decides on bands itself and goes by what
    // vecSetPaintThreads set on the calling thread.
    EXPECT_EQ(vecPaint(context, drawing, 1), FLT_SUCCESS);
    EXPECT_EQ(imgDeletePaintContext(context), FLT_SUCCESS);
    cairo_destroy(cr);
    std::vector<uint8_t> bytes = surfaceBytes(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// The whole drawing replayed once onto one context: painting as it was
// before bands.
std::vector<uint8_t> paintAtOnce(VectorHandle* drawing, cairo_format_t format, void (*prepare)(cairo_t*) = nullptr) {
    cairo_surface_t* surface = blankSurface(format);
    cairo_t* cr = cairo_create(surface);
    if (prepare != nullptr) prepare(cr);
    EXPECT_EQ(wpg::vec::paintDrawing(cr, drawing, wpg::vec::drawingView(drawing)), FLT_SUCCESS);
    cairo_destroy(cr);
    std::vector<uint8_t> bytes = surfaceBytes(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// Largest difference of one byte between the two, and how many differ.
struct Difference {
    // `largest` is in levels of one channel, and `bytes` counts channels rather than pixels: one
    // pixel can add up to four.
    int largest = 0;
    size_t bytes = 0;
};
Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    EXPECT_EQ(a.size(), b.size());
    // Unequal sizes are reported above; the loop then keeps to the common length, so it does not
    // read past the shorter one.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int v = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        d.largest = std::max(d.largest, v);
        d.bytes += v != 0;
    }
    return d;
}

// Holds only for a picture that began white. On a clear ARGB32 surface the untouched zero bytes
// would already count as paint.
bool paintsSomething(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes)
        if (b != 0xFF) return true;
    return false;
}

// Every scene, antialiased and not, built and finished for `check`.
void forEachScene(const std::function<void(Scene&)>& check) {
    for (bool antialias : {true, false}) {
        for (const SceneCase& k : kScenes) {
            SCOPED_TRACE(std::string(k.name) + (antialias ? "" : ", no antialiasing"));
            Scene scene;
            k.build(scene);
            // finish() comes after build, since it sets up the view for the completed drawing. The
            // scene dies at the end of each turn, so `check` must keep no pointer to it. An ASSERT
            // that fails in `check` leaves that scene only, and the next one still runs.
            scene.finish(antialias);
            check(scene);
        }
    }
}

TEST(BandPaint, PixelsDoNotDependOnTheThreadCount) {
    const std::vector<int32_t> counts = threadCounts();
    forEachScene([&](Scene& scene) {
        // The reference is also painted in bands, by one thread, so the comparison can ask for
        // equal bytes. The count of 1 in the loop then checks that painting the same drawing again
        // gives the same result.
        const std::vector<uint8_t> bitmapOne = paintBitmap(&scene.drawing, 1);
        const std::vector<uint8_t> imageOne = paintImage(&scene.drawing, CAIRO_FORMAT_ARGB32, 1);
        ASSERT_TRUE(paintsSomething(bitmapOne));
        for (int32_t threads : counts) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            EXPECT_TRUE(paintBitmap(&scene.drawing, threads) == bitmapOne) << "bitmap context";
            EXPECT_TRUE(paintImage(&scene.drawing, CAIRO_FORMAT_ARGB32, threads) == imageOne)
                << "transparent image surface";
        }
    });
}

TEST(BandPaint, DiffersFromOneReplayByAtMostTwoLevels) {
    forEachScene([](Scene& scene) {
        for (cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
            // Some difference is allowed here, as an edge rasterised within a band may round its
            // coverage differently from the same edge in the whole picture.
            const Difference d = compare(paintImage(&scene.drawing, format, 3), paintAtOnce(&scene.drawing, format));
            EXPECT_LE(d.largest, 2) << d.bytes << " bytes differ, format " << format;
        }
    });
}

// Each band paints in the device coordinates of one pass, clipped on pixel
// edges, and rasters are sampled through a matrix cairo keeps exactly: the
// bytes are those of one pass, gradients apart (cairo evaluates them
// around the middle of what it composites, a band's share).
TEST(BandPaint, IsOnePassByteForByteButForGradients) {
    for (bool antialias : {true, false}) {
        for (const SceneCase& k : kScenes) {
            if (k.build == gradients) continue;
            SCOPED_TRACE(std::string(k.name) + (antialias ? "" : ", no antialiasing"));
            Scene scene;
            k.build(scene);
            scene.finish(antialias);
            for (cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
                const Difference d =
                    compare(paintImage(&scene.drawing, format, 3), paintAtOnce(&scene.drawing, format));
                EXPECT_EQ(d.bytes, 0u) << "largest " << d.largest << ", format " << format;
            }
        }
    }
}

void shift(cairo_t* cr) { cairo_translate(cr, 17, -9); }
void clipLeft(cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, kWidth / 2, kHeight);
    cairo_clip(cr);
}
// Drawing now goes to the group's own surface and reaches the image only after a pop, which
// nothing here does. That suits the check of paintsOntoWholeImage, which paints nothing, but not
// the comparison of pixels further down.
void group(cairo_t* cr) { cairo_push_group(cr); }
void quarterScale(cairo_t* cr) { cairo_scale(cr, 0.5, 0.5); }

TEST(BandPaint, OnlyAWholeUntransformedImageIsPaintedInBands) {
    struct Case {
        const char* name;
        void (*prepare)(cairo_t*);
        bool banded;
    };
    const Case cases[] = {
        {"plain", nullptr, true},         {"translated", shift, false},    {"clipped", clipLeft, false},
        {"inside a group", group, false}, {"scaled", quarterScale, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        cairo_surface_t* surface = blankSurface(CAIRO_FORMAT_RGB24);
        cairo_t* cr = cairo_create(surface);
        if (k.prepare) k.prepare(cr);
        EXPECT_EQ(wpg::vec::paintsOntoWholeImage(cr), k.banded);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Without extents the recording surface is unbounded: it has no rows of pixels to divide into
    // bands.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(recording);
    EXPECT_FALSE(wpg::vec::paintsOntoWholeImage(cr)) << "vector surfaces are painted at once";
    cairo_destroy(cr);
    cairo_surface_destroy(recording);
}

TEST(BandPaint, ACallersTransformedOrClippedContextIsPaintedAtOnce) {
    Scene scene;
    bandEdges(scene);
    hatches(scene);
    scene.finish(true);
    for (void (*prepare)(cairo_t*) : {shift, clipLeft, quarterScale}) {
        const std::vector<uint8_t> expected = paintAtOnce(&scene.drawing, CAIRO_FORMAT_RGB24, prepare);
        // Equality is exact, with none of the two levels allowed to bands, so a context painted in
        // bands by mistake can be noticed.
        EXPECT_TRUE(paintCaller(&scene.drawing, CAIRO_FORMAT_RGB24, prepare) == expected);
    }
}

TEST(BandPaint, BandHeightComesFromTheOutputSizeAlone) {
    struct Case {
        int32_t width, height, rows;
    };
    const Case cases[] = {
        {256, 192, 192}, // a clipart thumbnail: one band
        {480, 360, 360}, // clipart in a batch
        {512, 512, 512}, // the largest picture of one band
        {513, 512, 64}, // one pixel more: bands of the least height
        {1024, 768, 64}, // the default render size
        {2000, 2000, 64}, // 32 bands, the last a short one
        {2000, 2400, 75}, // 32 bands of the height over 32
        {100, 5000, 157}, // 5000 rows over 32, rounded up
        {10000, 50, 50}, // wide and low: one band of every row
        {64, 64, 64},     {0, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
        EXPECT_EQ(wpg::vec::bandRowsFor(k.width, k.height), k.rows);
    }
}

// What a RowsPainted callback saw: each run, and the run's pixels as they
// were when it was told.
struct RowsSeen {
    const uint8_t* pixels = nullptr;
    int stride = 0;
    std::vector<std::pair<int32_t, int32_t>> runs;
    std::vector<uint8_t> bytes;
    int32_t stopAfter = -1; // answer FLT_ERR_FILE_WRITE at this run
    explicit RowsSeen(cairo_surface_t* surface)
        : pixels(cairo_image_surface_get_data(surface)), stride(cairo_image_surface_get_stride(surface)) {}
    static int32_t take(void* user, int32_t first, int32_t count) {
        auto* self = static_cast<RowsSeen*>(user);
        self->runs.emplace_back(first, count);
        const uint8_t* from = self->pixels + static_cast<size_t>(first) * self->stride;
        self->bytes.insert(self->bytes.end(), from, from + static_cast<size_t>(count) * self->stride);
        return static_cast<int32_t>(self->runs.size()) - 1 == self->stopAfter ? FLT_ERR_FILE_WRITE : FLT_SUCCESS;
    }
};

// Rows are told as bands finish: from the top, each once, never two calls at
// once, and what is told is already the final picture.
TEST(BandPaint, RowsAreToldInOrderOnceFinished) {
    Scene scene;
    bandEdges(scene);
    texts(scene);
    scene.finish(true);
    const std::vector<uint8_t> expected = paintImage(&scene.drawing, CAIRO_FORMAT_ARGB32, 1);
    for (int32_t threads : threadCounts()) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        cairo_surface_t* surface = blankSurface(CAIRO_FORMAT_ARGB32);
        cairo_t* cr = cairo_create(surface);
        RowsSeen seen(surface);
        const wpg::vec::RowsPainted rows{&RowsSeen::take, &seen};
        EXPECT_EQ(wpg::vec::paintInBands(cr, &scene.drawing, wpg::vec::drawingView(&scene.drawing), threads, kBand,
                                         nullptr, &rows),
                  FLT_SUCCESS);
        cairo_destroy(cr);
        int32_t next = 0;
        for (const auto& [first, count] : seen.runs) {
            EXPECT_EQ(first, next);
            EXPECT_GT(count, 0);
            EXPECT_EQ(count % kBand == 0 || first + count == kHeight, true) << "whole bands only";
            next = first + count;
        }
        EXPECT_EQ(next, kHeight);
        EXPECT_TRUE(seen.bytes == expected) << "a told row changed after it was told";
        EXPECT_TRUE(surfaceBytes(surface) == expected);
        cairo_surface_destroy(surface);
    }
}

TEST(BandPaint, ACallbackThatFailsStopsThePainting) {
    Scene scene;
    bandEdges(scene);
    scene.finish(true);
    for (int32_t threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        cairo_surface_t* surface = blankSurface(CAIRO_FORMAT_RGB24);
        cairo_t* cr = cairo_create(surface);
        RowsSeen seen(surface);
        seen.stopAfter = 0;
        const wpg::vec::RowsPainted rows{&RowsSeen::take, &seen};
        EXPECT_EQ(wpg::vec::paintInBands(cr, &scene.drawing, wpg::vec::drawingView(&scene.drawing), threads, kBand,
                                         nullptr, &rows),
                  FLT_ERR_FILE_WRITE);
        EXPECT_EQ(seen.runs.size(), 1u) << "nothing is told after the refusal";
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

// Through the public call: a small picture is one band, told in one call;
// no callback is refused.
TEST(BandPaint, VecPaintRowsTellsAOneBandPictureAtOnce) {
    Scene scene;
    bandEdges(scene);
    scene.finish(true);
    cairo_surface_t* surface = blankSurface(CAIRO_FORMAT_RGB24);
    cairo_t* cr = cairo_create(surface);
    RowsSeen seen(surface);
    ImgPaintContext* context = imgCreateCairoPaintContext(cr, kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(vecPaintRows(context, &scene.drawing, 0, nullptr, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecPaintRows(context, &scene.drawing, 0, &RowsSeen::take, &seen), FLT_SUCCESS);
    imgDeletePaintContext(context);
    cairo_destroy(cr);
    ASSERT_EQ(seen.runs.size(), 1u);
    EXPECT_EQ(seen.runs[0], std::make_pair(0, kHeight));
    EXPECT_TRUE(seen.bytes == paintAtOnce(&scene.drawing, CAIRO_FORMAT_RGB24));
    cairo_surface_destroy(surface);
}

TEST(BandPaint, OneBandIsOneReplay) {
    Scene scene;
    // These two scenes are light enough for vecPaint to choose a single band at this size. Add
    // many more objects and it may split them, and the exact comparison below would no longer
    // hold.
    bandEdges(scene);
    texts(scene);
    scene.finish(true);
    for (int32_t threads : threadCounts()) {
        ASSERT_EQ(vecSetPaintThreads(threads), FLT_SUCCESS);
        EXPECT_TRUE(paintCaller(&scene.drawing, CAIRO_FORMAT_RGB24) == paintAtOnce(&scene.drawing, CAIRO_FORMAT_RGB24));
    }
    // The setting outlives the test on this thread, so it goes back to the default.
    vecSetPaintThreads(0);
}

TEST(BandPaint, RastersAreChargedToTheLoadsAccountOnceWhateverTheThreads) {
    Scene scene;
    rasters(scene);
    scene.finish(true);
    ImgPixelAccount once{INT64_MAX / 4, 0};
    ImgPixelAccount* const previous = imgUsePixelAccount(&once);
    paintAtOnce(&scene.drawing, CAIRO_FORMAT_RGB24);
    ASSERT_GT(once.used, 400 * 300) << "the rasters are charged when painted";
    for (int32_t threads : threadCounts()) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ImgPixelAccount banded{INT64_MAX / 4, 0};
        imgUsePixelAccount(&banded);
        paintImage(&scene.drawing, CAIRO_FORMAT_RGB24, threads);
        EXPECT_EQ(banded.used, once.used);
        // An account without room for them refuses the painting.
        ImgPixelAccount tight{once.used - 1, 0};
        imgUsePixelAccount(&tight);
        cairo_surface_t* surface = blankSurface(CAIRO_FORMAT_RGB24);
        cairo_t* cr = cairo_create(surface);
        EXPECT_EQ(wpg::vec::paintInBands(cr, &scene.drawing, wpg::vec::drawingView(&scene.drawing), threads, kBand),
                  FLT_ERR_PIXEL_BUDGET);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    imgUsePixelAccount(previous);
}

TEST(BandPaint, ThreadCountIsSetPerCallingThread) {
    EXPECT_EQ(vecSetPaintThreads(-1), FLT_ERR_INVALID_PARAMETER);
    ASSERT_EQ(vecSetPaintThreads(0), FLT_SUCCESS);
    const int32_t byDefault = vecGetPaintThreads();
    EXPECT_GE(byDefault, 1);
    EXPECT_LE(byDefault, wpg::vec::kMaxPaintThreads);
    ASSERT_EQ(vecSetPaintThreads(3), FLT_SUCCESS);
    EXPECT_EQ(vecGetPaintThreads(), 3);
    int32_t seenElsewhere = 0;
    // The new thread reads the count without setting one, so it must see the default and not the 3
    // set here. The join comes before the result is read, which is why a plain int will do.
    std::thread other([&] { seenElsewhere = vecGetPaintThreads(); });
    other.join();
    EXPECT_EQ(seenElsewhere, byDefault) << "another thread keeps the default";
    // Too large a count is accepted and cut down to the maximum, whereas a negative one is
    // refused, as at the top of the test.
    ASSERT_EQ(vecSetPaintThreads(100000), FLT_SUCCESS);
    EXPECT_EQ(vecGetPaintThreads(), wpg::vec::kMaxPaintThreads);
    ASSERT_EQ(vecSetPaintThreads(0), FLT_SUCCESS);
    EXPECT_EQ(vecGetPaintThreads(), byDefault);
}

} // namespace
