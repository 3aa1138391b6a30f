// Painting drawings with cairo. Paths are built straight from the stored
// points in device coordinates, and cairo state is only touched when it
// changes, so painting costs little more than the cairo calls themselves and
// allocates nothing per object beyond a gradient's cairo pattern.
#include "kernel/vector/paint_budget.h"
#include "kernel/vector/paint_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <string>

#include "kernel/imaging/imaging_internal.h"
#include "kernel/imaging/pixels.h"
#include "kernel/vector/band_paint.h"
#include "kernel/vector/drawing_state.h"
#include "kernel/vector/kinds.h"
#include "kernel/vector/outline.h"
#include "kernel/vector/paint_gradient.h"
#include "kernel/vector/paint_rasters.h"
#include "kernel/vector/stroke_reach.h"
#include "kernel/vector/style.h"
#include "kernel/vector/text_outline.h"
#include "wpg/cairo_paint.h"
#include "wpg/vector.h"

namespace wpg::vec {

namespace {

constexpr double kMaxLineWidth = 1.0e5;
constexpr int kMaxHatchLines = 20000;
// Pattern matrices are rounded to multiples of 1 / kPatternGrid.
constexpr double kPatternGrid = 32768.0;

// cairo's opaque source is its translucent one at alpha 1.
void setRgb(cairo_t* cr, uint32_t color, double alpha = 1.0) {
    cairo_set_source_rgba(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0,
                          alpha);
}

// The cairo state the painter last set, so that unchanged state is not set
// again for every object.
struct CairoState {
    uint32_t color = 0;
    double alpha = 1.0;
    bool colorSet = false;
    double lineWidth = -1.0;
    int dashStyle = -1; // VEC_PEN_SOLID, kLaidDashes, kToneDashes or -1
    int32_t cap = -1; // VEC_CAP_*
    int32_t join = -1; // VEC_JOIN_*
};

// Dash lengths are set again for every pen that has them: a Windows
// style's follow the pen's width.
constexpr int kLaidDashes = -2;
// A broken line drawn as its tone, without dashes.
constexpr int kToneDashes = -3;

cairo_line_cap_t cairoCap(int32_t cap) {
    switch (cap) {
    case VEC_CAP_BUTT: return CAIRO_LINE_CAP_BUTT;
    case VEC_CAP_SQUARE: return CAIRO_LINE_CAP_SQUARE;
    default: return CAIRO_LINE_CAP_ROUND;
    }
}

cairo_line_join_t cairoJoin(int32_t join) {
    switch (join) {
    case VEC_JOIN_BEVEL: return CAIRO_LINE_JOIN_BEVEL;
    case VEC_JOIN_MITER: return CAIRO_LINE_JOIN_MITER;
    default: return CAIRO_LINE_JOIN_ROUND;
    }
}

struct Painter {
    cairo_t* cr = nullptr;
    ViewTransform view;
    PictureBox picture;
    VecLineLayout layout{}; // the drawing's hatch and dash layout
    bool antialias = true;
    CairoState state;
    const PaintRasters* rasters = nullptr; // converted for this paint
    int32_t result = FLT_SUCCESS;
    MeterClock* clock = nullptr;
    bool strips = false; // the target is an image, rows on pixel edges
    const imaging::TextShowing* textShowing = nullptr; // null: outlines
    std::map<std::string, cairo_font_face_t*> fontFaces; // by face file and index, for glyph mode
    GlyphRun run; // reused by every text shown as glyphs
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::vector<double> shownX;

    Painter() = default;
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    ~Painter() {
        for (auto& entry : fontFaces) cairo_font_face_destroy(entry.second);
    }

    double dx(double x) const { return clampCoord(view.offsetX + x * view.scale); }
    double dy(double y) const { return clampCoord(view.offsetY - y * view.scale); }
    void color(uint32_t c, double alpha = 1.0) {
        c &= 0x00FFFFFFu;
        if (state.colorSet && state.color == c && state.alpha == alpha) return;
        setRgb(cr, c, alpha);
        state.color = c;
        state.alpha = alpha;
        state.colorSet = true;
    }

    // Sets the pen up for stroking; false for a pen that draws nothing.
    bool pen(const VecPen& p) {
        VecResolvedPen rp;
        vecResolvePen(&p, &rp);
        if (!rp.visible) return false;
        const DeviceStroke stroke = deviceStroke(rp, view.scale, kMaxLineWidth);
        const double width = stroke.width;
        if (width != state.lineWidth) cairo_set_line_width(cr, width);
        // Dashes laid out in world units by the drawing's layout, so that
        // every size shows the same dashes (and a writer writes them).
        double pattern[VEC_PEN_MAX_DASHES];
        const int32_t dashCount = vecWorldDashes(&rp, &layout, pattern);
        double period = 0.0, on = 0.0;
        for (int32_t i = 0; i < dashCount; ++i) {
            pattern[i] *= view.scale;
            period += pattern[i];
            if (i % 2 == 0) on += pattern[i];
        }
        // An odd count repeats with on and off swapped: on half the time.
        if (rp.dashCount % 2 == 1) on = period / 2.0;
        // Dashes finer than a pixel show as their tone: the line solid, its
        // colour at the share of it the dashes cover, instead of millions of
        // pieces each smaller than a pixel.
        const bool tone = dashCount > 0 && !(period >= kToneDashPeriodPixels);
        double alpha = stroke.alpha;
        if (tone) alpha *= period > 0.0 && std::isfinite(period) ? std::clamp(on / period, 0.0, 1.0) : 1.0;
        const int dashKey = tone ? kToneDashes : dashCount > 0 ? kLaidDashes : VEC_PEN_SOLID;
        if (dashKey != state.dashStyle || dashKey == kLaidDashes) {
            const bool dashed = dashKey == kLaidDashes;
            cairo_set_dash(cr, dashed ? pattern : nullptr, dashed ? dashCount : 0, 0.0);
            state.dashStyle = dashKey;
        }
        if (rp.cap != state.cap) {
            cairo_set_line_cap(cr, cairoCap(rp.cap));
            state.cap = rp.cap;
        }
        if (rp.join != state.join) {
            cairo_set_line_join(cr, cairoJoin(rp.join));
            state.join = rp.join;
        }
        state.lineWidth = width;
        color(p.color, alpha);
        return true;
    }

    // The box hatch lines are laid across: the current path's, within the
    // picture. Not the clip's extents, which end at a band's edge: lines laid
    // from them would fall a little differently in every band.
    void hatchArea(double* x1, double* y1, double* x2, double* y2) const {
        cairo_path_extents(cr, x1, y1, x2, y2);
        *x1 = std::fmax(std::floor(*x1), picture.x1);
        *y1 = std::fmax(std::floor(*y1), picture.y1);
        *x2 = std::fmin(std::ceil(*x2), picture.x2);
        *y2 = std::fmin(std::ceil(*y2), picture.y2);
    }

    void hatchLines(double angleDegrees, double spacing, double x1, double y1, double x2, double y2) {
        // Lines anchored at the world origin, so neighbouring shapes with the
        // same brush show one continuous pattern.
        forEachHatchLine(angleDegrees, spacing, clampCoord(view.offsetX), clampCoord(view.offsetY), true, x1, y1, x2,
                         y2, kMaxHatchLines, [this](double ax, double ay, double bx, double by) {
                             cairo_move_to(cr, ax, ay);
                             cairo_line_to(cr, bx, by);
                         });
    }

    // Paints the path `build` makes: the brush's fill first (even-odd), then
    // the pen's outline.
    template <typename Build>
    void shape(Build&& build, const VecBrush* brush, const VecPen* outline) {
        build();
        bool pathKept = true;
        VecResolvedBrush fill;
        fill.fill = VEC_FILL_NONE;
        if (brush != nullptr) vecResolveBrush(brush, &fill);
        if (fill.fill == VEC_FILL_HATCH) {
            const CairoState saved = state;
            cairo_save(cr);
            double x1, y1, x2, y2;
            hatchArea(&x1, &y1, &x2, &y2);
            cairo_clip(cr);
            const double spacing = std::fmax(fill.hatchSpacing, layout.hatchMinSpacing) * view.scale;
            if (x2 > x1 && y2 > y1 && !(spacing > kSolidHatchSpacingPixels)) {
                // Lines a pixel wide no further apart than a pixel leave no
                // gap: their union is the shape, painted as one fill.
                setRgb(cr, fill.color);
                cairo_paint(cr);
            } else if (x2 > x1 && y2 > y1) {
                hatchLines(fill.hatchAngle, spacing, x1, y1, x2, y2);
                if (fill.hatchCrossed) hatchLines(fill.hatchAngle + 90.0, spacing, x1, y1, x2, y2);
                setRgb(cr, fill.color);
                cairo_set_line_width(cr, 1.0);
                cairo_set_dash(cr, nullptr, 0, 0.0);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                cairo_stroke(cr);
            }
            cairo_restore(cr);
            state = saved;
            pathKept = false;
        } else if (fill.fill == VEC_FILL_GRADIENT) {
            gradient(fill);
        } else if (fill.fill != VEC_FILL_NONE) {
            // Patterns in their mean colour.
            color(fill.color);
            cairo_fill_preserve(cr);
        }
        if (outline != nullptr && pen(*outline)) {
            if (!pathKept) build();
            cairo_stroke(cr);
        } else {
            cairo_new_path(cr);
        }
    }

    cairo_matrix_t worldToDevice() const {
        cairo_matrix_t m;
        cairo_matrix_init(&m, view.scale, 0.0, 0.0, -view.scale, view.offsetX, view.offsetY);
        return m;
    }

    // Fills the current path with a gradient brush, keeping the path.
    void gradient(VecResolvedBrush g) {
        // What the fill can touch: the path within the picture. Not within
        // the clip, which ends at a band's edge: the gradient would be laid
        // out a little differently in every band.
        double x1, y1, x2, y2;
        cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
        const GradientRegion region{std::fmax(x1, picture.x1), std::fmax(y1, picture.y1), std::fmin(x2, picture.x2),
                                    std::fmin(y2, picture.y2)};
        if (!(region.x1 > region.x0) || !(region.y1 > region.y0)) return; // nothing of it shows
        double* box = g.gradientBox;
        if (box[0] == 0.0 && box[1] == 0.0 && box[2] == 0.0 && box[3] == 0.0) {
            // No local box given: the gradient spans the shape as drawn.
            box[0] = (x1 - view.offsetX) / view.scale;
            box[1] = (view.offsetY - y2) / view.scale;
            box[2] = (x2 - view.offsetX) / view.scale;
            box[3] = (view.offsetY - y1) / view.scale;
            const double identity[6] = {1, 0, 0, 1, 0, 0};
            std::memcpy(g.gradientMatrix, identity, sizeof identity);
        }
        if (cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_SVG &&
            fillRectangularByTriangles(cr, g, worldToDevice(), region)) {
            state.colorSet = false;
            return;
        }
        cairo_pattern_t* pattern = gradientPattern(g, worldToDevice(), region);
        if (pattern == nullptr) {
            color(g.color);
        } else {
            cairo_set_source(cr, pattern);
            cairo_pattern_destroy(pattern);
            state.colorSet = false;
        }
        cairo_fill_preserve(cr);
    }

    // The page colour over its box, under every object.
    void page(const VecBrush& brush, const VecPoint& a, const VecPoint& b) {
        shape(
            [&] {
                cairo_rectangle(cr, dx(std::fmin(a.x, b.x)), dy(std::fmax(a.y, b.y)),
                                dx(std::fmax(a.x, b.x)) - dx(std::fmin(a.x, b.x)),
                                dy(std::fmin(a.y, b.y)) - dy(std::fmax(a.y, b.y)));
            },
            &brush, nullptr);
    }

    // The outline of an object as a cairo path on the device.
    struct DevicePath {
        Painter* p;
        void moveTo(double x, double y) { cairo_move_to(p->cr, p->dx(x), p->dy(y)); }
        void lineTo(double x, double y) { cairo_line_to(p->cr, p->dx(x), p->dy(y)); }
        void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
            cairo_curve_to(p->cr, p->dx(x1), p->dy(y1), p->dx(x2), p->dy(y2), p->dx(x3), p->dy(y3));
        }
        void close() { cairo_close_path(p->cr); }
    };

    // cairo's FreeType face for a face file, opened by cairo itself (its own
    // FT_Face, so the font cache's stays with the cache's lock); null when
    // cairo cannot have it.
    cairo_font_face_t* fontFace(const char* file, int32_t index) {
        std::string key = std::string(file) + '\n' + std::to_string(index);
        auto found = fontFaces.find(key);
        if (found != fontFaces.end()) return found->second;
        cairo_font_face_t* face = nullptr;
        if (FcPattern* pattern = FcPatternCreate()) {
            FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file));
            FcPatternAddInteger(pattern, FC_INDEX, index);
            face = cairo_ft_font_face_create_for_pattern(pattern);
            FcPatternDestroy(pattern);
            if (face != nullptr && cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
                cairo_font_face_destroy(face);
                face = nullptr;
            }
        }
        try {
            fontFaces.emplace(std::move(key), face);
        } catch (...) {
            cairo_font_face_destroy(face);
            throw;
        }
        return face;
    }

    // The text as glyphs of its face, placed where its outlines would be;
    // false when it cannot be (the caller then fills the outlines).
    bool glyphText(const VecText& t) {
        if (!layoutGlyphRun(&t, run)) return true; // draws nothing either way
        cairo_font_face_t* face = fontFace(run.file, run.faceIndex);
        if (face == nullptr) return false;
        const size_t n = run.glyphs.size();
        // Text space (x along the line before the stretch, y down across it,
        // device units) to the device, through the world's y-up axes.
        const double s = view.scale;
        const double xx = run.cosA * run.stretch, yx = -run.sinA * run.stretch, xy = run.sinA, yy = run.cosA;
        const double x0 = dx(run.px), y0 = dy(run.py);
        const double baseline = -run.across * s;
        const double em = run.size * s;
        if (!std::isfinite(em) || !(em > 0.0) || !(em < kCoordLimit)) return true;
        glyphs.resize(n);
        clusters.resize(n);
        shownX.resize(n);
        size_t byte = 0;
        for (size_t i = 0; i < n; ++i) {
            const double u = run.along[i] * s;
            shownX[i] = u;
            glyphs[i].index = run.glyphs[i];
            glyphs[i].x = clampCoord(xx * u + xy * baseline + x0);
            glyphs[i].y = clampCoord(yx * u + yy * baseline + y0);
            const unsigned char lead = static_cast<unsigned char>(run.utf8[byte]);
            const int bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            clusters[i].num_bytes = bytes;
            clusters[i].num_glyphs = 1;
            byte += static_cast<size_t>(bytes);
        }
        cairo_set_font_face(cr, face);
        cairo_matrix_t fontMatrix;
        cairo_matrix_init(&fontMatrix, xx * em, yx * em, xy * em, yy * em, 0.0, 0.0);
        cairo_set_font_matrix(cr, &fontMatrix);
        color(t.pen.color);
        cairo_show_text_glyphs(cr, run.utf8.data(), static_cast<int>(run.utf8.size()), glyphs.data(),
                               static_cast<int>(n), clusters.data(), static_cast<int>(n),
                               static_cast<cairo_text_cluster_flags_t>(0));
        if (textShowing->sink != nullptr) {
            ImgShownText shown{};
            shown.utf8 = run.utf8.c_str();
            shown.count = static_cast<int32_t>(n);
            shown.x = shownX.data();
            shown.y = baseline;
            const double m[6] = {xx, yx, xy, yy, x0, y0};
            std::memcpy(shown.matrix, m, sizeof m);
            shown.fontSize = em;
            shown.family = run.family;
            shown.requestedFamily = run.requestedFamily.c_str();
            switch (run.pitchAndFamily & 0xF0) {
            case 0x10: shown.genericFamily = "serif"; break;
            case 0x20: shown.genericFamily = "sans-serif"; break;
            case 0x30: shown.genericFamily = "monospace"; break;
            default: shown.genericFamily = ""; break;
            }
            shown.bold = run.bold ? 1 : 0;
            shown.italic = run.italic ? 1 : 0;
            shown.color = t.pen.color & 0x00FFFFFFu;
            textShowing->sink(textShowing->user, &shown);
        }
        return true;
    }

    void text(const VecText& t) {
        if (textShowing != nullptr && textShowing->mode == IMG_TEXT_GLYPHS && glyphText(t)) return;
        DevicePath path{this};
        const int32_t r = walkOutline(&t.header, path);
        if (r != FLT_SUCCESS) {
            cairo_new_path(cr);
            return;
        }
        // Text is drawn by filling its glyphs, so a pen without an outline
        // (style 5) still gives it its colour. Glyph contours follow the
        // non-zero rule of the font formats.
        color(t.pen.color);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }

    // Pixel (px, py) of the image at u = px / width, v = py / height through
    // the placement and the view; false for a matrix that flattens the
    // image or puts a corner beyond what cairo can hold.
    bool placedToDevice(const ImgBitmap& b, cairo_matrix_t* out) const {
        const double* m = b.placement;
        const double w = b.width, h = b.height;
        cairo_matrix_t pixelToWorld;
        cairo_matrix_init(&pixelToWorld, m[0] / w, m[1] / w, m[2] / h, m[3] / h, m[4], m[5]);
        const cairo_matrix_t view = worldToDevice();
        cairo_matrix_multiply(out, &pixelToWorld, &view);
        for (double v : {out->xx, out->yx, out->xy, out->yy, out->x0, out->y0})
            if (!std::isfinite(v)) return false;
        const double det = out->xx * out->yy - out->xy * out->yx;
        if (!(std::fabs(det) > 1e-12)) return false;
        for (double u : {0.0, w})
            for (double v : {0.0, h}) {
                double x = u, y = v;
                cairo_matrix_transform_point(out, &x, &y);
                if (!(std::fabs(x) <= kCoordLimit) || !(std::fabs(y) <= kCoordLimit)) return false;
            }
        return true;
    }

    void raster(const VecRaster& r) {
        const ImgBitmap& b = r.bitmap;
        const int32_t w = b.width, h = b.height;
        // What cannot be painted was left unconverted.
        const PaintRaster* converted = rasters != nullptr ? rasters->find(&r.header) : nullptr;
        if (converted == nullptr || w <= 0 || h <= 0) return;

        // Image pixels to device: the placement matrix of a turned, skewed
        // or mirrored image, otherwise the upright corner box.
        cairo_matrix_t toDevice;
        if (b.placed) {
            if (!placedToDevice(b, &toDevice)) return;
        } else {
            const double left = dx(std::fmin(r.cornerA.x, r.cornerB.x));
            const double right = dx(std::fmax(r.cornerA.x, r.cornerB.x));
            const double top = dy(std::fmax(r.cornerA.y, r.cornerB.y));
            const double bottom = dy(std::fmin(r.cornerA.y, r.cornerB.y));
            const double sx = (right - left) / w, sy = (bottom - top) / h;
            if (!(sx > 1e-9) || !(sy > 1e-9)) return;
            cairo_matrix_init(&toDevice, sx, 0.0, 0.0, sy, left, top);
        }

        const double k = converted->reduce;
        cairo_matrix_scale(&toDevice, k, k);
        // The converted pixels are shared by every band: each wraps them in
        // a surface of its own and only reads them.
        cairo_surface_t* image =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(converted->pixels), CAIRO_FORMAT_RGB24,
                                                converted->width, converted->height, converted->width * 4);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return;
        }
        // Device to image pixels on a grid of 2^-15: cairo hands pixman its
        // matrix in 16.16 fixed point and corrects the rounding around the
        // centre of what it composites, which is a band's share of the
        // raster; a matrix the conversion keeps exactly needs no
        // correction, so each band samples the raster as one pass does.
        cairo_matrix_t toImage = toDevice;
        if (cairo_matrix_invert(&toImage) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return;
        }
        for (double* v : {&toImage.xx, &toImage.yx, &toImage.xy, &toImage.yy, &toImage.x0, &toImage.y0})
            *v = std::nearbyint(*v * kPatternGrid) / kPatternGrid;
        cairo_save(cr);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(cr);
        cairo_pattern_set_matrix(pattern, &toImage);
        // Pad, so that smooth scaling does not fade the edges into the
        // background.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_filter_t filter = CAIRO_FILTER_GOOD;
        if (!antialias) filter = CAIRO_FILTER_NEAREST;
        else if (std::hypot(toDevice.xx, toDevice.yx) > 1.0 || std::hypot(toDevice.xy, toDevice.yy) > 1.0)
            filter = CAIRO_FILTER_BILINEAR; // enlarged
        cairo_pattern_set_filter(pattern, filter);
        // The image's box in device space, each corner as cairo itself
        // would have transformed it.
        const double corners[4][2] = {{0, 0}, {w / k, 0}, {w / k, h / k}, {0, h / k}};
        for (const auto& corner : corners) {
            double x = corner[0], y = corner[1];
            cairo_matrix_transform_point(&toDevice, &x, &y);
            cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_finish(image); // the recording of a vector surface copies now
        cairo_surface_destroy(image);
    }

    // Paints `o`, in strips of rows when it is costly, then charges the
    // work; false once painting must stop.
    void meteredObject(const VecObjectHeader* o) {
        const KindFields* fields = fieldsOf(o);
        if (fields == nullptr) return;
        if (strips && clock != nullptr && mayNeedStrips(o)) {
            double work = clock->meter()->stripWorkOf(o);
            if (work < 0.0) work = objectPaintWork(o, view, picture, layout);
            if (work > kStripWork) {
                objectInStrips(o, work);
                return;
            }
        }
        object(o);
        if (clock != nullptr && !clock->tick() && result == FLT_SUCCESS) result = FLT_ERR_WORK_LIMIT;
    }

    void objectInStrips(const VecObjectHeader* o, double work) {
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        x1 = std::floor(x1);
        y1 = std::floor(y1);
        x2 = std::ceil(x2);
        y2 = std::ceil(y2);
        const double rows = y2 - y1;
        const int32_t count = static_cast<int32_t>(stripsFor(work, rows, picture.y2 - picture.y1));
        const CairoState saved = state;
        for (int32_t i = 0; i < count && result == FLT_SUCCESS; ++i) {
            const double top = std::floor(y1 + rows * i / count);
            const double bottom = i + 1 == count ? y2 : std::floor(y1 + rows * (i + 1) / count);
            cairo_save(cr);
            cairo_rectangle(cr, x1, top, x2 - x1, bottom - top);
            cairo_clip(cr);
            object(o);
            cairo_restore(cr);
            state = saved;
            if (!clock->charge() && result == FLT_SUCCESS) result = FLT_ERR_WORK_LIMIT;
        }
    }

    void object(const VecObjectHeader* o) {
        const KindFields* fields = fieldsOf(o);
        if (!fields) return;
        if (fields->points != kNoField) {
            // Without points there is nothing to draw.
            if (fieldAt<int32_t>(o, fields->pointCount) <= 0 || !fieldAt<const VecPoint*>(o, fields->points)) return;
            if (fields->pointKinds != kNoField && !fieldAt<const uint8_t*>(o, fields->pointKinds)) return;
        }
        DevicePath path{this};
        auto build = [&] { walkOutline(o, path); };
        switch (fields->kind) {
        case ObjectKind::Line:
            if (!pen(*penOf(o))) return;
            build();
            cairo_stroke(cr);
            break;
        case ObjectKind::Rectangle:
        case ObjectKind::Polygon:
        case ObjectKind::Ellipse:
        case ObjectKind::Path: shape(build, brushOf(o), penOf(o)); break;
        case ObjectKind::Polyline:
        case ObjectKind::PolyBezier: shape(build, nullptr, penOf(o)); break;
        case ObjectKind::Text: text(*reinterpret_cast<const VecText*>(o)); break;
        case ObjectKind::Raster: raster(*reinterpret_cast<const VecRaster*>(o)); break;
        }
    }
};

struct Walk {
    Painter* painter;
    std::vector<uint8_t> visible; // per layer; empty: all layers visible
    const ObjectFilter* filter = nullptr;
    uint32_t index = 0;
};

// Objects reaching past the page the picture declares (a slide's outlines
// over its edge) are cut off there. The edges go to whole device pixels, so
// that a frame fitted to the output leaves no half-painted row of paper.
void clipToDeclaredFrame(cairo_t* cr, const VectorHandle* drawing, const Painter& painter) {
    Box frame;
    if (!renderFrame(drawing, drawingState(drawing), &frame)) return;
    double x1 = std::nearbyint(painter.dx(frame.minX)), x2 = std::nearbyint(painter.dx(frame.maxX));
    double y1 = std::nearbyint(painter.dy(frame.maxY)), y2 = std::nearbyint(painter.dy(frame.minY));
    // A page smaller than a pixel still shows its pixel.
    if (x2 <= x1) x2 = x1 + 1.0;
    if (y2 <= y1) y2 = y1 + 1.0;
    cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
    cairo_clip(cr);
}

int32_t paintOne(VectorHandle* drawing, const VecObjectHeader* object, void* user) {
    auto* walk = static_cast<Walk*>(user);
    const uint32_t index = walk->index++;
    // An object passed over is looked at all the same: a stopped paint
    // tells how far it came by the objects every pass has looked at.
    MeterClock* const clock = walk->painter->clock;
    if (walk->filter != nullptr && !walk->filter->wanted(walk->filter->user, index)) {
        if (clock != nullptr) clock->passedOver();
        return 1;
    }
    if (!walk->visible.empty()) {
        const int32_t layer = vecGetObjectLayer(drawing, object);
        if (layer >= 0 && static_cast<size_t>(layer) < walk->visible.size() && !walk->visible[layer]) {
            if (clock != nullptr) clock->passedOver();
            return 1;
        }
    }
    walk->painter->meteredObject(object);
    return walk->painter->result;
}

} // namespace

int32_t paintDrawing(cairo_t* cr, VectorHandle* drawing, const ViewTransform& view) noexcept {
    if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return FLT_ERR_INVALID_PARAMETER;
    PictureBox picture;
    cairo_clip_extents(cr, &picture.x1, &picture.y1, &picture.x2, &picture.y2);
    return paintDrawing(cr, drawing, view, picture);
}

// Whether strips of rows clipped on `cr` fall on pixel edges of an image.
bool rowsOnPixelEdges(cairo_t* cr) {
    if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xx == 1.0 && m.yy == 1.0 && m.xy == 0.0 && m.yx == 0.0 && m.x0 == std::floor(m.x0) &&
        m.y0 == std::floor(m.y0);
}

int32_t paintDrawing(cairo_t* cr, VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture,
                     const ObjectFilter* filter, const PaintShared* shared) noexcept {
    if (cr == nullptr || drawing == nullptr) return FLT_ERR_INVALID_PARAMETER;
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return FLT_ERR_INVALID_PARAMETER;
    if (!std::isfinite(view.scale) || !(view.scale > 0.0) || !std::isfinite(view.offsetX) ||
        !std::isfinite(view.offsetY))
        return FLT_ERR_INVALID_PARAMETER;
    int32_t result = FLT_SUCCESS;
    cairo_save(cr);
    try {
        Painter painter;
        painter.cr = cr;
        painter.view = view;
        painter.picture = picture;
        vecGetLineLayout(drawing, &painter.layout);
        painter.antialias = drawing->paintOption != 1;
        WorkMeter* const meter = shared != nullptr ? shared->meter : nullptr;
        MeterClock clock(meter);
        if (meter != nullptr) painter.clock = &clock;
        PaintRasters own;
        painter.rasters = shared != nullptr ? shared->rasters : nullptr;
        if (painter.rasters == nullptr) {
            result = own.prepare(drawing, view, painter.antialias);
            if (result != FLT_SUCCESS) {
                cairo_restore(cr);
                return result;
            }
            painter.rasters = &own;
        }
        painter.strips = rowsOnPixelEdges(cr);
        const imaging::TextShowing* const text = shared != nullptr ? shared->text : nullptr;
        painter.textShowing = text;
        if (text != nullptr && text->mode == IMG_TEXT_GLYPHS) {
            // Glyphs placed by the layout's own unhinted advances, drawn
            // from their unhinted outlines, as the outline painting does.
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            cairo_set_font_options(cr, options);
            cairo_font_options_destroy(options);
        }
        Walk walk{&painter, {}, filter};
        const int32_t layers = vecLayerCount(drawing);
        bool anyHidden = false;
        for (int32_t i = 0; i < layers; ++i) {
            VecLayerDesc desc;
            if (vecGetLayerDesc(drawing, i, &desc) != FLT_SUCCESS) desc.visible = 1;
            walk.visible.push_back(desc.visible != 0);
            anyHidden = anyHidden || desc.visible == 0;
        }
        if (!anyHidden) walk.visible.clear();

        cairo_new_path(cr);
        clipToDeclaredFrame(cr, drawing, painter);
        cairo_set_antialias(cr, painter.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_miter_limit(cr, kMiterLimit); // as the extent reckons
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        painter.state.dashStyle = VEC_PEN_SOLID;
        painter.state.cap = VEC_CAP_ROUND;
        painter.state.join = VEC_JOIN_ROUND;
        VecBrush pageBrush;
        VecPoint pageA, pageB;
        if (vecGetPageBrush(drawing, &pageBrush, &pageA, &pageB) == 1) painter.page(pageBrush, pageA, pageB);
        result = vecEnumObjects(drawing, &paintOne, &walk, 0);
        if (result == FLT_SUCCESS && cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            result = cairo_status(cr) == CAIRO_STATUS_NO_MEMORY ? FLT_ERR_NO_MEMORY : FLT_ERR_INVALID_PARAMETER;
    } catch (const std::bad_alloc&) {
        result = FLT_ERR_NO_MEMORY;
    } catch (...) {
        result = FLT_ERR_INVALID_PARAMETER;
    }
    cairo_new_path(cr);
    cairo_restore(cr);
    return result;
}

} // namespace wpg::vec

namespace {

int32_t paintContext(ImgPaintContext* context, VectorHandle* drawing, const wpg::vec::RowsPainted* rows) {
    using namespace wpg::vec;
    if (context == nullptr || drawingState(drawing) == nullptr) return FLT_ERR_INVALID_PARAMETER;
    // Its rasters have no pixels to paint.
    if (vecKeepsRasterSizesOnly(drawing) == 1) return FLT_ERR_INVALID_PARAMETER;
    return guarded([&]() -> int32_t {
        cairo_t* cr = imgBeginPaint(context);
        if (cr == nullptr) return FLT_ERR_NO_MEMORY;
        PictureBox picture;
        cairo_clip_extents(cr, &picture.x1, &picture.y1, &picture.x2, &picture.y2);
        std::vector<StripWork> costly;
        int32_t painted = checkPaintWork(drawing, drawingView(drawing), picture, &costly);
        if (painted == FLT_SUCCESS) {
            PaintWorkRecord& record = lastPaintWork();
            WorkMeter meter(kSpentBackstop * record.limit);
            meter.setStripWork(std::move(costly));
            const wpg::imaging::TextShowing text = wpg::imaging::textShowing(context);
            if (text.mode == IMG_TEXT_GLYPHS) {
                // A vector surface (the only kind that asks for glyphs) is
                // never painted in bands.
                const PaintShared shared{&meter, nullptr, &text};
                painted = paintDrawing(cr, drawing, drawingView(drawing), picture, nullptr, &shared);
                if (painted == FLT_SUCCESS) painted = tellEveryRow(cr, rows);
            } else {
                painted = paintOnto(cr, drawing, drawingView(drawing), &meter, rows);
            }
            record.spent = meter.spent();
            if (painted == FLT_ERR_WORK_LIMIT) {
                record.refused = true;
                record.stoppedWhilePainting = true;
                const double looks = std::fmax(record.objects, 1.0) * meter.passes();
                record.doneFraction = static_cast<double>(meter.objects()) / looks;
            }
        }
        const int32_t stored = imgEndPaint(context);
        return painted != FLT_SUCCESS ? painted : stored;
    });
}

} // namespace

extern "C" int32_t vecPaint(ImgPaintContext* context, VectorHandle* drawing, int32_t /*reserved*/) {
    return paintContext(context, drawing, nullptr);
}

extern "C" int32_t vecPaintRows(ImgPaintContext* context, VectorHandle* drawing, int32_t /*reserved*/,
                                VecRowsPainted rowsPainted, void* user) {
    if (rowsPainted == nullptr) return FLT_ERR_INVALID_PARAMETER;
    const wpg::vec::RowsPainted rows{rowsPainted, user};
    return paintContext(context, drawing, &rows);
}
