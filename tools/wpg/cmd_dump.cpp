// wpg dump: loads a picture as every command does (fltInfo, then fltLoad in
// load mode 1) and prints every layer and object of the drawing, one per
// line, or as one JSON document.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "container_pictures.h"
#include "filter/readers.h"
#include "input_file.h"
#include "kernel/vector/kinds.h"
#include "loaded_drawing.h"
#include "record_listing.h"
#include "tool_common.h"
#include "wpg/filter.h"
#include "wpg/style.h"

namespace wpgtool {

namespace {

using nlohmann::json;
using wpg::vec::brushOf;
using wpg::vec::fieldAt;
using wpg::vec::fieldsOf;
using wpg::vec::KindFields;
using wpg::vec::kNoField;
using wpg::vec::ObjectKind;
using wpg::vec::penOf;

// Filled by the option parser through addDumpOptions and read only by dumpFile. The records flag
// replaces the object dump altogether; json then chooses the form of the record listing instead of
// the form of the objects.
struct DumpOptions {
    std::string file;
    bool json = false;
    bool records = false;
    bool verbose = false;
};

// 16-bit units (UTF-16, as the kernel records hold them) as UTF-8.
std::string utf8(const uint16_t* text, int32_t limit = -1) {
    // A null pointer gives an empty string. The text ends at its first zero unit or, when limit is
    // 0 or more, after limit units, whichever comes first. The default of -1 relies on the
    // terminator alone, so a fixed array that may be full to its last unit needs its length
    // passed, as the font name (32) and the layer names (64) do.
    std::string out;
    if (!text) return out;
    for (int32_t i = 0; (limit < 0 || i < limit) && text[i] != 0; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF &&
            (limit < 0 || i + 1 < limit)) {
            // A high and a low surrogate make one code point: 0xD83D 0xDE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600. The extra step of i skips the low half, which would
            // otherwise come round again as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a pair has no UTF-8 form. U+FFFD keeps the output valid, which the JSON output
            // needs: nlohmann's dump() throws by default on a string that is not valid UTF-8.
            c = 0xFFFD;
        }
        // Each code point takes the shortest form that holds it. 0xE9 goes to the two-byte branch:
        // 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Reached only by code points joined from a pair: 0x1F600 gives F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// 0x00BBGGRR as "#rrggbb".
std::string colorText(uint32_t color) {
    // Seven characters and the terminating zero fill the buffer exactly; the masks keep each
    // component to two digits, so the text cannot grow. Red is the lowest byte and the top byte is
    // dropped: 0x000080FF gives "#ff8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return text;
}

// The name goes into the JSON and objectLine prints it from there, so a changed word changes both
// outputs. A style outside the list becomes "unknown" and the dump goes on.
const char* penStyleName(int32_t style) {
    switch (style) {
    case VEC_PEN_SOLID: return "solid";
    case VEC_PEN_DASH: return "dash";
    case VEC_PEN_DOT: return "dot";
    case VEC_PEN_DASH_DOT: return "dash-dot";
    case VEC_PEN_DASH_DOT_DOT: return "dash-dot-dot";
    case VEC_PEN_NONE: return "none";
    default: return "unknown";
    }
}

// Names the style the record holds, whereas fillName names the fill the kernel resolves the brush
// to; the JSON of one brush can carry both.
const char* brushStyleName(int32_t style) {
    switch (style) {
    case VEC_BRUSH_SOLID: return "solid";
    case VEC_BRUSH_HOLLOW: return "hollow";
    case VEC_BRUSH_HATCHED: return "hatched";
    default: return "unknown";
    }
}

const char* fillName(int32_t fill) {
    switch (fill) {
    case VEC_FILL_NONE: return "none";
    case VEC_FILL_SOLID: return "solid";
    case VEC_FILL_HATCH: return "hatch";
    case VEC_FILL_PATTERN: return "pattern";
    case VEC_FILL_GRADIENT: return "gradient";
    default: return "unknown";
    }
}

// Unlike the style names there is no "unknown" here: whatever is neither linear nor rectangular is
// called radial, so a further gradient kind needs its own case. joinName and capName fall back to
// "round" in the same way.
const char* gradientName(int32_t kind) {
    switch (kind) {
    case VEC_GRADIENT_LINEAR: return "linear";
    case VEC_GRADIENT_RECTANGULAR: return "rectangular";
    default: return "radial";
    }
}

const char* joinName(int32_t join) {
    switch (join) {
    case VEC_JOIN_BEVEL: return "bevel";
    case VEC_JOIN_MITER: return "miter";
    default: return "round";
    }
}

const char* capName(int32_t cap) {
    switch (cap) {
    case VEC_CAP_BUTT: return "butt";
    case VEC_CAP_SQUARE: return "square";
    default: return "round";
    }
}

// The record's own values, then what the kernel draws with them.
json penJson(const VecPen& pen) {
    // Filled from the record before the kernel is asked, so a pen it cannot resolve still shows
    // style, size and colour. The early return then leaves out the resolved keys, which is why
    // objectLine tests for each of those it prints.
    json out{{"style", penStyleName(pen.style)},
             {"width", pen.width},
             {"height", pen.height},
             {"color", colorText(pen.color)}};
    VecResolvedPen drawn;
    if (vecResolvePen(&pen, &drawn) != FLT_SUCCESS) return out;
    if (drawn.hairline) out["hairline"] = true;
    // Lengths are listed only when they are in world units and there is at least one. A pen dashed
    // in another unit has no "dashes" key and shows its dashing by its style name alone.
    if (drawn.dashUnit == VEC_DASH_WORLD && drawn.dashCount > 0) {
        json dashes = json::array();
        for (int32_t i = 0; i < drawn.dashCount; ++i) dashes.push_back(drawn.dash[i]);
        out["dashes"] = dashes;
    }
    out["join"] = joinName(drawn.join);
    out["cap"] = capName(drawn.cap);
    return out;
}

json brushJson(const VecBrush& brush) {
    json out{{"style", brushStyleName(brush.style)}, {"color", colorText(brush.color)}};
    // Type and style are separate fields of the record, and either one saying hatched is enough
    // for the hatch number to be listed.
    if (brush.brushType == VEC_BRUSH_TYPE_HATCHED || brush.style == VEC_BRUSH_HATCHED) out["hatch"] = brush.hatch;
    VecResolvedBrush drawn;
    if (vecResolveBrush(&brush, &drawn) != FLT_SUCCESS) return out;
    out["fill"] = fillName(drawn.fill);
    // Only the resolved values that belong to the fill are added, under a key of their own. Fills
    // of none and solid take the default and add nothing beyond the fill's name.
    switch (drawn.fill) {
    case VEC_FILL_HATCH:
        out["hatchLines"] = json{{"color", colorText(drawn.color)},
                                 {"spacing", drawn.hatchSpacing},
                                 {"angle", drawn.hatchAngle},
                                 {"crossed", drawn.hatchCrossed != 0}};
        break;
    case VEC_FILL_PATTERN:
        out["pattern"] = json{{"number", drawn.patternNumber},
                              {"fore", colorText(drawn.patternForeColor)},
                              {"back", colorText(drawn.patternBackColor)},
                              {"drawn", colorText(drawn.color)}};
        break;
    case VEC_FILL_GRADIENT:
        // json::array is spelled out for the lists because nlohmann turns a bare brace list into
        // an object when each of its elements is a pair that starts with a string, which is just
        // what the outer list here relies on.
        out["gradient"] = json{
            {"kind", gradientName(drawn.gradientKind)},
            {"from", colorText(drawn.color)},
            {"to", colorText(drawn.gradientColor)},
            {"angle", drawn.gradientAngle},
            {"centre", json::array({drawn.gradientCentreX, drawn.gradientCentreY})},
            {"box",
             json::array({drawn.gradientBox[0], drawn.gradientBox[1], drawn.gradientBox[2], drawn.gradientBox[3]})}};
        break;
    default: break;
    }
    return out;
}

json pointsJson(const VecPoint* points, int32_t count) {
    // A null pointer, or a count of zero or less, gives an empty array and not a null value, so
    // callers can take the size or walk the result without a test.
    json out = json::array();
    for (int32_t i = 0; points && i < count; ++i) out.push_back(json::array({points[i].x, points[i].y}));
    return out;
}

// The places or points the kind table gives the record.
json recordPoints(const VecObjectHeader* object, const KindFields& fields) {
    // A kind either refers to an array of points with a count, or has its points at fixed offsets
    // inside the record. kNoField marks a field the kind lacks, and its value must not reach
    // fieldAt. The array is taken first if the table gives one.
    if (fields.points != kNoField)
        return pointsJson(fieldAt<const VecPoint*>(object, fields.points), fieldAt<int32_t>(object, fields.pointCount));
    json out = json::array();
    for (const int32_t place : fields.places) {
        // An unused entry is skipped and does not end the loop, so the used ones need not come
        // first in the table.
        if (place == kNoField) continue;
        const VecPoint p = fieldAt<VecPoint>(object, place);
        out.push_back(json::array({p.x, p.y}));
    }
    return out;
}

// The object as JSON; the text form is made from the same fields. The
// fields every kind may have come from the kind table, then what is the
// kind's own.
json objectJson(const VecObjectHeader* object) {
    json out;
    // Null means that the kind table has no entry for the record. Such an object is still listed,
    // so the numbering of the others does not shift, but with its kind alone: nothing is known
    // about where its fields lie.
    const KindFields* fields = fieldsOf(object);
    if (!fields) {
        out["kind"] = "unknown";
        return out;
    }
    out["kind"] = fields->name;
    out["points"] = recordPoints(object, *fields);
    if (fields->pointKinds != kNoField) {
        // The count is the same field recordPoints uses for the array of points, so entry i here
        // belongs to point i there. A null array gives an empty list. These values appear in the
        // JSON form only; objectLine does not print them.
        const auto* kinds = fieldAt<const uint8_t*>(object, fields->pointKinds);
        json list = json::array();
        for (int32_t i = 0; kinds && i < fieldAt<int32_t>(object, fields->pointCount); ++i) list.push_back(kinds[i]);
        out["pointKinds"] = list;
    }
    // The first six kinds are fully described by the shared fields. There is no default label, so
    // a compiler that warns of unhandled enumerators points here when ObjectKind gains one.
    switch (fields->kind) {
    case ObjectKind::Line:
    case ObjectKind::Rectangle:
    case ObjectKind::Polyline:
    case ObjectKind::PolyBezier:
    case ObjectKind::Polygon:
    case ObjectKind::Path: break;
    case ObjectKind::Ellipse: {
        // The header is the start of a larger record, and the kind from the table is what allows
        // the cast to that record's type. A cast under the wrong label would read other fields as
        // radii.
        const auto* r = reinterpret_cast<const VecEllipse*>(object);
        out["radii"] = json::array({r->radiusX, r->radiusY});
        break;
    }
    case ObjectKind::Text: {
        const auto* r = reinterpret_cast<const VecText*>(object);
        out["text"] = utf8(r->text);
        out["height"] = r->height;
        out["alignment"] = r->alignment;
        out["font"] = utf8(r->font.lfFaceName, 32);
        // Weights from 600 up count as bold, so 700 does and 500 does not. Both keys are written
        // only when true, and objectLine tests whether they are present, not what they hold;
        // writing false here would print " bold".
        if (r->font.lfWeight >= 600) out["bold"] = true;
        if (r->font.lfItalic) out["italic"] = true;
        break;
    }
    case ObjectKind::Raster: {
        const auto* r = reinterpret_cast<const VecRaster*>(object);
        out["raster"] =
            json{{"width", r->bitmap.width}, {"height", r->bitmap.height}, {"bitsPerPixel", r->bitmap.bitsPerPixel}};
        // The six placement values are read only when the bitmap is marked as placed. Without the
        // key, objectLine prints the size alone.
        if (r->bitmap.placed)
            out["raster"]["placement"] = json(std::vector<double>(r->bitmap.placement, r->bitmap.placement + 6));
        break;
    }
    }
    // A null result leaves the key out, so an object without a pen or a brush has no empty entry
    // in the JSON and no such words on its line.
    if (const VecPen* pen = penOf(object)) out["pen"] = penJson(*pen);
    if (const VecBrush* brush = brushOf(object)) out["brush"] = brushJson(*brush);
    return out;
}

std::string pointText(const json& point) {
    // A stream keeps six significant digits by default, so 1234567 prints as 1.23457e+06 here,
    // while the JSON form keeps the value.
    std::ostringstream out;
    out << "(" << point[0].get<double>() << ", " << point[1].get<double>() << ")";
    return out.str();
}

// One line: kind, layer, points, then pen, brush, text and raster size.
std::string objectLine(const json& o) {
    // Expects the object as printObject completes it: index and layer are read without a test.
    // Other keys may be missing, and operator[] on a const json must not be given a missing key,
    // so each optional one is looked up with contains first.
    std::ostringstream out;
    out << "object " << o["index"].get<int>() << " layer " << o["layer"].get<int>() << " "
        << o["kind"].get<std::string>();
    if (o.contains("points")) {
        out << " points " << o["points"].size() << ":";
        for (const json& p : o["points"]) out << " " << pointText(p);
    }
    if (o.contains("radii")) out << " radii " << o["radii"][0].get<double>() << " " << o["radii"][1].get<double>();
    if (o.contains("pen")) {
        const json& pen = o["pen"];
        out << " pen " << pen["style"].get<std::string>() << " " << pen["width"].get<int>() << "x"
            << pen["height"].get<int>() << " " << pen["color"].get<std::string>();
        if (pen.contains("hairline")) out << " hairline";
        if (pen.contains("dashes")) out << " dashes " << pen["dashes"].dump();
        if (pen.contains("join")) out << " join " << pen["join"].get<std::string>();
    }
    if (o.contains("brush")) {
        const json& brush = o["brush"];
        out << " brush " << brush["style"].get<std::string>() << " " << brush["color"].get<std::string>();
        // What is drawn, where it is more than the fill colour.
        if (brush.contains("hatchLines")) out << " hatch lines " << brush["hatchLines"]["color"].get<std::string>();
        if (brush.contains("pattern")) out << " pattern " << brush["pattern"]["number"].get<int>();
        if (brush.contains("gradient"))
            out << " gradient " << brush["gradient"]["kind"].get<std::string>() << " to "
                << brush["gradient"]["to"].get<std::string>() << " angle " << brush["gradient"]["angle"].dump()
                << " centre " << brush["gradient"]["centre"].dump() << " box " << brush["gradient"]["box"].dump();
    }
    if (o.contains("text")) {
        // dump() quotes and escapes the strings, so a line break inside the text is written as a
        // backslash and a letter and the object stays on one line.
        out << " text " << json(o["text"]).dump() << " height " << o["height"].get<double>() << " font "
            << json(o["font"]).dump() << (o.contains("bold") ? " bold" : "") << (o.contains("italic") ? " italic" : "")
            << " alignment " << o["alignment"].get<int>();
    }
    if (o.contains("raster")) {
        out << " raster " << o["raster"]["width"].get<int>() << "x" << o["raster"]["height"].get<int>();
        if (o["raster"].contains("placement")) out << " placed " << o["raster"]["placement"].dump();
    }
    return out.str();
}

// Objects are printed as the drawing is walked, one at a time, so a dump of
// a drawing of many objects costs no more memory than the drawing itself.
struct ObjectPrinter {
    bool json = false;
    // Objects printed so far. It gives each object its index, from 0, and decides whether a comma
    // has to come before the next one.
    size_t count = 0;
};

// Called by vecEnumObjects for each object, with dumpFile's ObjectPrinter as user. Index and layer
// are added here and not in objectJson because they come from the walk and the drawing, not from
// the record itself.
int32_t printObject(VectorHandle* drawing, const VecObjectHeader* object, void* user) {
    auto* printer = static_cast<ObjectPrinter*>(user);
    json o = objectJson(object);
    o["index"] = printer->count;
    o["layer"] = vecGetObjectLayer(drawing, object);
    // The comma is written before each object but the first, because a walk cannot tell which
    // object is the last. dumpFile writes the brackets around them.
    if (printer->json) std::cout << (printer->count ? ",\n" : "\n") << o.dump();
    else std::cout << objectLine(o) << "\n";
    ++printer->count;
    return FLT_SUCCESS;
}

// The text form prints the number of objects in its heading, before the first object, and objects
// are not kept; hence a walk of its own that only counts.
int32_t countObject(VectorHandle*, const VecObjectHeader*, void* user) {
    ++*static_cast<size_t*>(user);
    return FLT_SUCCESS;
}

// What a file whose first bytes are an OLE or WordPerfect file's (other than
// a WPG picture's) is, in words; empty for any other file.
std::string containerWords(const std::string& path) {
    // A quick look at the first bytes decides whether the file is opened as a container at all. A
    // file that cannot be opened or read gives an empty string too, which leaves the error to the
    // reading that follows in dumpFile.
    uint8_t head[16] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    // The test for got <= 0 has to come first: a read error of -1 would turn into a huge length in
    // the cast. A file shorter than the buffer is judged by the bytes it has.
    if (got <= 0 || !wpg::looksLikeContainer(head, static_cast<uint64_t>(got))) return {};
    ContainerFile container;
    const int32_t opened = container.open(path);
    if (opened != FLT_SUCCESS || !container.isContainer()) return container.description();
    return container.description() + " holding " + std::to_string(container.count()) +
        (container.count() == 1 ? " picture" : " pictures") + "; wpg info lists them, wpg extract takes them out";
}

// The steps go from cheap to dear: make the input seekable, turn documents away, list raw records,
// which needs no drawing, and only then load. The object dump writes nothing to standard output
// until the load has succeeded, so a refused file leaves no half JSON document.
void dumpFile(const DumpOptions& options) {
    Input input; // "-" and pipes: a copy the filter can seek in
    std::string why;
    if (!prepareInput(options.file, &input, &why))
        return reportLoadFailure(options.file, FLT_ERR_FILE_OPEN, false, why.c_str());
    // A document or slide show is no record stream: say what it is and where
    // its pictures are, rather than list its bytes as WPG2 records.
    if (const std::string container = containerWords(input.path); !container.empty()) {
        // Failures are reported under the name the user gave, since input.path may be that of a
        // copy.
        reportLoadFailure(options.file, FLT_ERR_FILE_FORMAT, false, container.c_str());
        return;
    }
    if (options.records) {
        if (!printRecordListing(input.path, input.shown, options.json, std::cout, std::cerr)) exitStatus = 1;
        return;
    }
    // Loaded as render, info and convert load it: a file fltInfo refuses is
    // said to be no WPG picture, and a WPG1 file of bitmaps alone is read by
    // the filter's own reader.
    LoadedDrawing loaded;
    int32_t result = loaded.load(input.path);
    if (result != FLT_SUCCESS) {
        reportLoadFailure(options.file, result, options.verbose);
        return;
    }
    VectorHandle* drawing = loaded.get();

    json layers = json::array();
    const int32_t layerCount = vecLayerCount(drawing);
    for (int32_t i = 0; i < layerCount; ++i) {
        VecLayerDesc desc;
        // The description carries its own size, which has to be set before the call. A layer that
        // cannot be described is skipped, so "layers" may be shorter than layerCount; "index"
        // keeps the kernel's number and may differ from the position in the array.
        std::memset(&desc, 0, sizeof desc);
        desc.size = static_cast<int32_t>(sizeof desc);
        if (vecGetLayerDesc(drawing, i, &desc) != FLT_SUCCESS) continue;
        layers.push_back(json{
            {"index", i}, {"name", utf8(desc.name, 64)}, {"visible", desc.visible != 0}, {"locked", desc.locked != 0}});
    }
    // The page colour painted under every object, when the picture has one.
    json page;
    // page stays null unless the kernel returns a page brush, and both output forms test is_null()
    // to leave the page out.
    VecBrush pageBrush{};
    VecPoint pageA{}, pageB{};
    if (vecGetPageBrush(drawing, &pageBrush, &pageA, &pageB) == FLT_SUCCESS) {
        page["brush"] = brushJson(pageBrush);
        page["box"] = pointsJson(&pageA, 1);
        // pointsJson returns an array of points even for one, so [0] takes the bare pair out. The
        // box ends up as two corners, [[x0, y0], [x1, y1]].
        page["box"].push_back(pointsJson(&pageB, 1)[0]);
    }
    const VecPoint extentA = drawing->extentA, extentB = drawing->extentB;

    ObjectPrinter printer;
    printer.json = options.json;
    if (options.json) {
        // One JSON document, its objects array written object by object.
        json head{{"file", options.file},
                  {"extent", json::array({json::array({extentA.x, extentA.y}), json::array({extentB.x, extentB.y})})},
                  {"layers", layers}};
        if (!page.is_null()) head["page"] = page;
        std::string text = head.dump();
        // head has at least its "file" key, so the text ends in a brace and a comma may follow:
        // {"a":1} becomes {"a":1,"objects":[.
        text.pop_back(); // the closing brace: the objects follow
        std::cout << text << ",\"objects\":[";
        result = vecEnumObjects(drawing, printObject, &printer, 0);
        // Written whatever the walk returned, so a dump that fails part way is still a well-formed
        // document; the failure is reported below.
        std::cout << "\n]}\n";
    } else {
        size_t objectCount = 0;
        vecEnumObjects(drawing, countObject, &objectCount, 0);
        std::cout << options.file << ": " << layers.size() << (layers.size() == 1 ? " layer, " : " layers, ")
                  << objectCount << (objectCount == 1 ? " object" : " objects") << ", extent "
                  << pointText(json::array({extentA.x, extentA.y})) << " - "
                  << pointText(json::array({extentB.x, extentB.y})) << "\n";
        for (const json& layer : layers) {
            std::cout << "layer " << layer["index"].get<int>() << " " << json(layer["name"]).dump()
                      << (layer["visible"].get<bool>() ? " visible" : " hidden")
                      << (layer["locked"].get<bool>() ? " locked" : "") << "\n";
        }
        if (!page.is_null()) {
            std::cout << "page " << pointText(page["box"][0]) << " - " << pointText(page["box"][1]) << " brush "
                      << page["brush"]["color"].get<std::string>();
            if (page["brush"].contains("gradient"))
                std::cout << " gradient " << page["brush"]["gradient"]["kind"].get<std::string>() << " to "
                          << page["brush"]["gradient"]["to"].get<std::string>();
            std::cout << "\n";
        }
        result = vecEnumObjects(drawing, printObject, &printer, 0);
    }
    // Both forms arrive with the result of the printing walk. Objects printed before a failure
    // stay in the output.
    if (result != FLT_SUCCESS) reportLoadFailure(options.file, result, options.verbose);
}

} // namespace

void addDumpOptions(CLI::App* dump) {
    // The parser writes into these fields and runs the callback after this function has returned.
    // The callback's copy of the shared pointer keeps them alive until then; a local struct would
    // be gone.
    auto options = std::make_shared<DumpOptions>();
    dump->add_option("FILE", options->file, "WPG file to dump")->required();
    dump->add_flag("--json", options->json, "Print the layers and objects (or the records) as one JSON document");
    dump->add_flag("--records", options->records,
                   "List the file's raw records instead: offset, class, type with its published name, "
                   "extension and length (WPG2), or offset, type, name and length (WPG1), each as it is read; "
                   "a record shorter than its reader takes is marked with '!'. The listing stops where reading "
                   "the picture stops, with the reason (exit status 1)");
    dump->add_flag("-v,--verbose", options->verbose,
                   "On failure, add where reading stopped (the first malformed record's offset)");
    dump->callback([options] { dumpFile(*options); });
}

} // namespace wpgtool
