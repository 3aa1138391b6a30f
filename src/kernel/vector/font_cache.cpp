/*
 * Turns a line of code points into placed glyph outlines in font units, doing each costly step
 * once and remembering the result. A request is resolved to an open face through fontconfig and
 * FreeType, glyphs are looked up by index in that face, and FreeType's outline callbacks build
 * each new outline. Requests, faces and outlines are kept in maps behind one mutex, which the
 * public methods take before touching them. Results hold pointers into these maps, so entries stay
 * until the cache itself is destroyed.
 */
#include "kernel/vector/font_cache.h"

#include <cstring>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace wpg::vec {

namespace {

// Fontconfig is set up once per process (honouring FONTCONFIG_FILE, which the
// tests use to see only the project's faces). Matching goes through one lock
// of its own so that several caches may share the configuration.
std::once_flag g_fcOnce;
FcConfig* g_fcConfig = nullptr;
std::mutex g_fcMutex;

FcConfig* fontconfig() {
    // A failed load leaves the pointer null, and since the lambda has then run, later calls get
    // the same null without trying again.
    std::call_once(g_fcOnce, [] { g_fcConfig = FcInitLoadConfigAndFonts(); });
    return g_fcConfig;
}

// Family names compare as fontconfig compares them: case and blanks aside.
bool sameFamily(const FcChar8* a, const FcChar8* b) {
    // Folds ASCII letters only, independent of the locale; bytes of multi-byte UTF-8 characters
    // must match exactly.
    auto lower = [](FcChar8 c) { return static_cast<FcChar8>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); };
    for (;;) {
        while (*a == ' ') ++a;
        while (*b == ' ') ++b;
        // When one name ends first, its zero differs from the other's letter, so neither pointer
        // runs past its end. "Sans Serif " and "sansserif" compare equal.
        if (lower(*a) != lower(*b)) return false;
        if (*a == 0) return true;
        ++a;
        ++b;
    }
}

// Tells resolve whether a family is a role rather than a particular typeface; for a role, whatever
// fontconfig answers is acceptable. Only blanks are ignored, not hyphens, so "sans-serif" and
// "sansserif" are both listed.
bool isGenericName(const std::string& name) {
    static const char* const generic[] = {"serif", "sans-serif", "sans", "sansserif", "monospace", "mono"};
    for (const char* g : generic) {
        if (sameFamily(reinterpret_cast<const FcChar8*>(name.c_str()), reinterpret_cast<const FcChar8*>(g)))
            return true;
    }
    return false;
}

// Names one face: a font collection holds several in one file, so the path alone does not identify
// it.
struct FaceFile {
    std::string file;
    int index = 0;
};

// Asks fontconfig for a scalable face of `family`. With `exact`, the match
// must be of that family or of one the configuration binds to it as strongly
// as the name itself (the metric-compatible aliases: Liberation Serif for
// Times New Roman); fontconfig otherwise answers its nearest face of any
// family, which a named face that is not installed must not take.
bool matchFamily(const char* family, bool bold, bool italic, bool exact, FaceFile& out) {
    FcConfig* config = fontconfig();
    if (config == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_fcMutex);
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's rules and then the defaults must be filled in before FcFontMatch. The
    // first also adds alias families to the pattern, with the bindings that the exact test reads
    // below.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    bool ok = match != nullptr;
    if (ok && exact) {
        ok = false;
        FcChar8* got = nullptr;
        // A face may carry several family names, so each is compared with each strongly bound
        // family of the substituted pattern until one pair agrees.
        for (int m = 0; !ok && FcPatternGetString(match, FC_FAMILY, m, &got) == FcResultMatch; ++m) {
            FcPatternIter it;
            if (!FcPatternFindIter(pattern, &it, FC_FAMILY)) break;
            int n = FcPatternIterValueCount(pattern, &it);
            for (int i = 0; i < n && !ok; ++i) {
                FcValue v;
                FcValueBinding binding = FcValueBindingWeak;
                if (FcPatternIterGetValue(pattern, &it, i, &v, &binding) != FcResultMatch) continue;
                // Weakly bound families are mere fallbacks. If a named family is missing and the
                // match only fits such a fallback, ok stays false and resolve goes on to its own
                // fallbacks.
                if (v.type != FcTypeString || binding == FcValueBindingWeak) continue;
                ok = sameFamily(got, v.u.s);
            }
        }
    }
    if (ok) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
            ok = false;
        } else {
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            // The string belongs to the match pattern, so it is copied before that pattern is
            // destroyed.
            out.file = reinterpret_cast<const char*>(file);
            out.index = index;
        }
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return ok;
}

// Turns FreeType's outline walk into figures of kinds 6, 2, 4 that close.
struct OutlineBuilder {
    // Not owned: the outline being filled, which must outlive the builder. Each kind in it goes
    // with two values in xy.
    GlyphOutline* glyph;
    double x = 0.0, y = 0.0; // current point
    double startX = 0.0, startY = 0.0; // figure start
    // Index in kinds of the current figure's move, so that a figure without segments can be cut
    // off again.
    size_t figureStart = 0;
    bool open = false;

    void push(double px, double py, uint8_t kind) {
        glyph->xy.push_back(px);
        glyph->xy.push_back(py);
        glyph->kinds.push_back(kind);
        x = px;
        y = py;
    }
    // Closes the current figure; a second call does nothing. FreeType reports only the start of a
    // contour, so moveTo closes the one before and FontCache::Impl::glyph closes the last.
    void finishFigure() {
        if (!open) return;
        open = false;
        size_t count = glyph->kinds.size() - figureStart;
        if (count < 2) { // a lone move draws nothing
            glyph->kinds.resize(figureStart);
            glyph->xy.resize(figureStart * 2);
            return;
        }
        // Either a closing line is added or the last point is marked as closing. Points (0,0),
        // (10,0), (5,8) end away from the start, so (0,0) is pushed and the kinds are 6, 2, 2, 3;
        // had they come back to (0,0), the final 2 would become 3, or a final 4 would become 5.
        if (x != startX || y != startY) {
            push(startX, startY, 3);
        } else {
            uint8_t& last = glyph->kinds.back();
            last = last == 4 ? 5 : 3;
        }
    }
    static OutlineBuilder* self(void* user) { return static_cast<OutlineBuilder*>(user); }
    static int moveTo(const FT_Vector* to, void* user) {
        OutlineBuilder* b = self(user);
        b->finishFigure();
        b->figureStart = b->glyph->kinds.size();
        b->startX = static_cast<double>(to->x);
        b->startY = static_cast<double>(to->y);
        b->push(b->startX, b->startY, 6);
        b->open = true;
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user) {
        self(user)->push(static_cast<double>(to->x), static_cast<double>(to->y), 2);
        return 0;
    }
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        OutlineBuilder* b = self(user);
        double qx = static_cast<double>(control->x), qy = static_cast<double>(control->y);
        double ex = static_cast<double>(to->x), ey = static_cast<double>(to->y);
        // The arc's start is copied here because each push moves the current point. With start
        // (0,0), control (3,6) and end (6,0), the cubic's control points are (2,4) and (4,4).
        double sx = b->x, sy = b->y;
        // The cubic with these control points is the quadratic itself.
        b->push(sx + 2.0 / 3.0 * (qx - sx), sy + 2.0 / 3.0 * (qy - sy), 4);
        b->push(ex + 2.0 / 3.0 * (qx - ex), ey + 2.0 / 3.0 * (qy - ey), 4);
        b->push(ex, ey, 4);
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        OutlineBuilder* b = self(user);
        b->push(static_cast<double>(c1->x), static_cast<double>(c1->y), 4);
        b->push(static_cast<double>(c2->x), static_cast<double>(c2->y), 4);
        b->push(static_cast<double>(to->x), static_cast<double>(to->y), 4);
        return 0;
    }
};

} // namespace

// An open face with its outlines. It lives behind a unique_ptr and does not move, which keeps the
// pointers in metrics, and those handed to callers, valid as the maps grow.
struct FontCache::Face {
    FT_Face ft = nullptr;
    FaceMetrics metrics;
    bool kerning = false;
    // These two strings back metrics.file and metrics.family, so they must not change once the
    // face is set up.
    std::string fileName;
    std::string familyName;
    std::unordered_map<uint32_t, std::unique_ptr<GlyphOutline>> glyphs;
};

struct FontCache::Impl {
    // Guards everything below, FreeType calls included. The methods of Impl do not lock; their
    // caller must hold it.
    mutable std::mutex mutex;
    FT_Library library = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Face>> faces; // by file and index
    std::unordered_map<std::string, Face*> resolved; // by request; null: none
    size_t glyphTotal = 0;

    // Returns the face for a file and index, opening it on first use, or null when FreeType cannot
    // open it or it has no scalable outlines. Different requests that match the same file share
    // one face.
    Face* openFace(const FaceFile& ff) {
        std::string key = ff.file + '\n' + std::to_string(ff.index);
        auto found = faces.find(key);
        if (found != faces.end()) return found->second.get();
        if (library == nullptr) return nullptr;
        FT_Face ft = nullptr;
        if (FT_New_Face(library, ff.file.c_str(), ff.index, &ft) != 0) return nullptr;
        if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
            FT_Done_Face(ft);
            return nullptr;
        }
        auto face = std::make_unique<Face>();
        face->ft = ft;
        face->kerning = FT_HAS_KERNING(ft);
        FaceMetrics& m = face->metrics;
        m.unitsPerEm = ft->units_per_EM;
        m.ascender = ft->ascender;
        m.descender = ft->descender;
        // Some fonts leave these values zero or give them the wrong sign; the bounding box then
        // stands in.
        if (m.ascender <= 0) m.ascender = static_cast<int32_t>(ft->bbox.yMax);
        if (m.descender >= 0) m.descender = static_cast<int32_t>(ft->bbox.yMin);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF.
        if (os2 != nullptr && os2->version != 0xFFFFu && os2->xAvgCharWidth > 0) m.averageWidth = os2->xAvgCharWidth;
        if (m.averageWidth <= 0) {
            FT_UInt gi = FT_Get_Char_Index(ft, 'x');
            if (gi != 0 && FT_Load_Glyph(ft, gi, FT_LOAD_NO_SCALE) == 0)
                m.averageWidth = static_cast<int32_t>(ft->glyph->advance.x);
        }
        face->fileName = ff.file;
        m.file = face->fileName.c_str();
        m.index = ff.index;
        face->familyName = ft->family_name != nullptr ? ft->family_name : "";
        m.family = face->familyName.c_str();
        // Taken before the move below, which leaves face empty.
        Face* raw = face.get();
        try {
            faces.emplace(std::move(key), std::move(face));
        } catch (...) {
            FT_Done_Face(ft);
            raw->ft = nullptr;
            throw;
        }
        return raw;
    }

    // Finds the face for a request in three steps: the named family, the generic family from the
    // pitch byte, then a last default for which any nearest face will do. Each step runs only if
    // the one before gave no face.
    Face* resolve(const FontRequest& request) {
        std::string key = request.family;
        key += '\n';
        // The low four bits are dropped, as they play no part in the choice. Family "Sans" with
        // 0x22, bold and upright gives "Sans\n2bu".
        key += static_cast<char>('0' + (request.pitchAndFamily >> 4));
        key += request.bold ? 'b' : 'r';
        key += request.italic ? 'i' : 'u';
        auto found = resolved.find(key);
        if (found != resolved.end()) return found->second;

        Face* face = nullptr;
        FaceFile ff;
        if (!request.family.empty()) {
            bool exact = !isGenericName(request.family);
            if (matchFamily(request.family.c_str(), request.bold, request.italic, exact, ff)) face = openFace(ff);
        }
        if (face == nullptr) {
            const char* generic = nullptr;
            switch (request.pitchAndFamily & 0xF0) {
            case 0x10: generic = "serif"; break;
            case 0x20: generic = "sans-serif"; break;
            case 0x30: generic = "monospace"; break;
            default: break;
            }
            if (generic != nullptr && matchFamily(generic, request.bold, request.italic, false, ff))
                face = openFace(ff);
        }
        if (face == nullptr && matchFamily("DejaVu Sans", request.bold, request.italic, false, ff)) face = openFace(ff);
        // A null is stored too, so a request that found nothing does not search again.
        resolved.emplace(std::move(key), face);
        return face;
    }

    // Returns the cached outline, loading it on first use. The result is not null: a glyph that
    // fails to load is kept as an empty outline with advance 0, and layout relies on this.
    const GlyphOutline* glyph(Face* face, uint32_t index) {
        auto found = face->glyphs.find(index);
        if (found != face->glyphs.end()) return found->second.get();
        auto outline = std::make_unique<GlyphOutline>();
        // Unscaled, unhinted outlines: the kernel scales them itself, so one
        // cached outline serves every size and rotation.
        if (FT_Load_Glyph(face->ft, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0) {
            FT_GlyphSlot slot = face->ft->glyph;
            outline->advance = static_cast<int32_t>(slot->advance.x);
            // A glyph in another format keeps its advance but has no figures.
            if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                OutlineBuilder builder{outline.get()};
                FT_Outline_Funcs funcs{};
                funcs.move_to = &OutlineBuilder::moveTo;
                funcs.line_to = &OutlineBuilder::lineTo;
                funcs.conic_to = &OutlineBuilder::conicTo;
                funcs.cubic_to = &OutlineBuilder::cubicTo;
                funcs.shift = 0;
                funcs.delta = 0;
                if (FT_Outline_Decompose(&slot->outline, &funcs, &builder) == 0) {
                    builder.finishFigure();
                } else {
                    // A walk that stopped midway leaves partial figures; both arrays are emptied
                    // together so they stay in step.
                    outline->xy.clear();
                    outline->kinds.clear();
                }
            }
        }
        const GlyphOutline* raw = outline.get();
        face->glyphs.emplace(index, std::move(outline));
        ++glyphTotal;
        return raw;
    }
};

FontCache::FontCache() : impl_(std::make_unique<Impl>()) {
    // Without the library openFace returns null, so layout answers false instead of crashing.
    if (FT_Init_FreeType(&impl_->library) != 0) impl_->library = nullptr;
}

FontCache::~FontCache() {
    // Faces go before the library, since FT_Done_FreeType also destroys the faces still open in
    // it.
    for (auto& entry : impl_->faces) {
        if (entry.second->ft != nullptr) FT_Done_Face(entry.second->ft);
    }
    impl_->faces.clear();
    if (impl_->library != nullptr) FT_Done_FreeType(impl_->library);
}

FontCache& FontCache::shared() {
    // Never destroyed: texts may still be converted on other threads while
    // the process exits.
    static FontCache* cache = new FontCache();
    return *cache;
}

bool FontCache::layout(const FontRequest& request, const char32_t* codePoints, size_t count,
                       std::vector<GlyphPlacement>& placements, FaceMetrics& metrics, double& advance) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    placements.clear();
    advance = 0.0;
    Face* face = impl_->resolve(request);
    // On this path placements is empty and advance is 0, but metrics is left as the caller passed
    // it.
    if (face == nullptr) return false;
    double pen = 0.0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < count; ++i) {
        FT_UInt index = FT_Get_Char_Index(face->ft, codePoints[i]);
        // Index 0 is the face's missing-glyph shape: it is placed and advances the pen, but takes
        // no kerning on either side.
        if (face->kerning && previous != 0 && index != 0) {
            FT_Vector kern{0, 0};
            if (FT_Get_Kerning(face->ft, previous, index, FT_KERNING_UNSCALED, &kern) == 0)
                pen += static_cast<double>(kern.x);
        }
        // The pen already includes the kerning here. With advances 600 and 500 and a kern of -50,
        // the glyphs stand at 0 and 550 and the line is 1050 wide.
        const GlyphOutline* g = impl_->glyph(face, index);
        placements.push_back({g, pen, index});
        pen += g->advance;
        previous = index;
    }
    advance = pen;
    // The copied file and family pointers still refer to the face's strings, so they last as long
    // as the cache.
    metrics = face->metrics;
    return true;
}

size_t FontCache::faceCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Counts faces opened, not requests: two requests that resolve to one file and index count
    // once.
    return impl_->faces.size();
}

size_t FontCache::glyphCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Covers the outlines of all faces together, empty ones included.
    return impl_->glyphTotal;
}

} // namespace wpg::vec
