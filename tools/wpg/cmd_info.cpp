// wpg info: asks the filter, as a host does, whether each file is a WPG
// picture it reads, and shows what it tells the host.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "container_pictures.h"
#include "input_file.h"
#include "loaded_drawing.h"
#include "picture_io/drawing_survey.h"
#include "picture_io/picture_load.h"
#include "record_listing.h"
#include "render_job.h"
#include "render_options.h"
#include "tool_common.h"
#include "wpg/filter.h"

namespace wpgtool {

namespace {

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
    bool verbose = false;
};

// Filled by summarize from a single load, for loose and contained pictures alike. Unless result is
// FLT_SUCCESS the other fields hold just their initial values, so callers test result before they
// show any of them.
struct DrawingSummary {
    int32_t result = FLT_SUCCESS;
    VecPoint extentA{}, extentB{};
    bool declaresFrame = false; // the file declares a page
    VecPoint declaredA{}, declaredB{};
    // May be false while declaresFrame is true: the file then names a page that renders do not
    // use, and infoOne says why.
    bool frameDeclared = false; // renders fit that page (it is sane)
    bool oneBitmap = false; // one upright bitmap alone, framed by itself
    VecPoint frameA{}, frameB{}; // the box renders fit
    double unitsPerInch = 0; // what an inch is in its coordinates
    int32_t layers = 0;
    wpg::io::DrawingSurvey survey; // its objects by kind
    RenderSize size; // at wpg render's default size
};

// What the drawing holds, from a load in mode 1 as a host keeping the
// vector picture makes it.
DrawingSummary summarize(const std::string& path) {
    // The drawing lives only as long as this call; what is shown later is copied into the summary
    // first.
    DrawingSummary summary;
    LoadedDrawing drawing;
    summary.result = drawing.describe(path);
    if (summary.result != FLT_SUCCESS) return summary;
    summary.extentA = drawing.get()->extentA;
    summary.extentB = drawing.get()->extentB;
    summary.layers = vecLayerCount(drawing.get());
    summary.declaresFrame = vecGetDeclaredFrame(drawing.get(), &summary.declaredA, &summary.declaredB) == 1;
    std::string unused;
    // shapeOf fills the survey as well as returning the shape, so it has to run before
    // isLoneBitmap is asked and before the counts are read.
    const PictureShape shape = shapeOf(drawing.get(), &summary.survey);
    summary.oneBitmap = summary.survey.isLoneBitmap();
    summary.frameA = shape.frameA;
    summary.frameB = shape.frameB;
    summary.unitsPerInch = shape.unitsPerInch;
    // Only the kind of frame is wanted here, hence the null corners; the box itself has come from
    // shapeOf.
    summary.frameDeclared = vecGetRenderFrame(drawing.get(), nullptr, nullptr) == VEC_FRAME_DECLARED;
    // A SizeRequest with nothing set stands for wpg render's defaults, so the pixels shown are
    // those a plain render would have.
    resolveSize(SizeRequest{}, shape, &summary.size, &unused);
    return summary;
}

// Default stream formatting drops trailing zeros and keeps six significant digits: 1200.0 gives
// "1200" and 0.5 gives "0.5".
std::string number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Kinds without objects are left out here, whereas the JSON form lists them with 0. Objects of
// kinds outside the kernel's list are added up as "other" at the end. Three objects of a kind
// named "line" and two unlisted ones give "3 line, 2 other"; a drawing without objects gives
// "none".
std::string countsText(const wpg::io::DrawingSurvey& s) {
    std::string text;
    for (int32_t i = 0; i < s.kinds; ++i) {
        if (s.byKind[i] == 0) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(s.byKind[i]) + " " + vecKindName(vecKindAt(i));
    }
    if (s.otherKinds > 0) text += (text.empty() ? "" : ", ") + std::to_string(s.otherKinds) + " other";
    return text.empty() ? "none" : text;
}

// "1200 units to the inch"
std::string unitsText(const DrawingSummary& s) { return number(s.unitsPerInch) + " units to the inch"; }

// Fewer decimals for larger sizes: 8.5 gives "8.50" and 11 gives "11.0". The choice is made before
// rounding, so 9.996 still takes two decimals and gives "10.00".
std::string inches(double v) {
    char text[32];
    std::snprintf(text, sizeof text, v >= 10 ? "%.1f" : "%.2f", v);
    return text;
}

// "8.50 x 11.00 in, 1024 x 1325 px at the default size"
// A page within a unit of the extent on every side only rounds it (files
// hold whole units): the kernel frames such a picture by its extent, and
// the page is no different from it.
bool pageRoundsFrame(const DrawingSummary& s) {
    // Either corner may hold the lower value, so both boxes are sorted on each axis before they
    // are compared. The frame corners are the extent only when the declared page is not the frame
    // in use, so infoOne asks this after it has tested frameDeclared.
    const double lowX = std::min(s.declaredA.x, s.declaredB.x), highX = std::max(s.declaredA.x, s.declaredB.x);
    const double lowY = std::min(s.declaredA.y, s.declaredB.y), highY = std::max(s.declaredA.y, s.declaredB.y);
    const double frameLowX = std::min(s.frameA.x, s.frameB.x), frameHighX = std::max(s.frameA.x, s.frameB.x);
    const double frameLowY = std::min(s.frameA.y, s.frameB.y), frameHighY = std::max(s.frameA.y, s.frameB.y);
    // A page without width or height fails at once. The limit is strict: an edge at 1199.6 against
    // 1200 is 0.4 off and passes, one at 1199 is a full unit off and fails.
    return highX > lowX && highY > lowY && std::fabs(lowX - frameLowX) < 1.0 && std::fabs(highX - frameHighX) < 1.0 &&
        std::fabs(lowY - frameLowY) < 1.0 && std::fabs(highY - frameHighY) < 1.0;
}

std::string sizeText(const DrawingSummary& s) {
    std::string text;
    // One side above zero is enough, as a level line has a width but no height. Only a drawing
    // with neither is called empty; its pixel size is still shown.
    if (s.size.inchesX > 0 || s.size.inchesY > 0)
        text = inches(s.size.inchesX) + " x " + inches(s.size.inchesY) + " in, ";
    else text = "no size of its own (empty), ";
    return text + std::to_string(s.size.width) + " x " + std::to_string(s.size.height) + " px at the default size";
}

// A document, slide show or OLE file: the pictures it holds, each with
// its name, caption, version, bytes and size as a loose picture's.
void infoContainer(const std::string& path, const ContainerFile& container, bool json, bool verbose) {
    // The JSON form gathers all pictures and prints one object at the end, while the text form
    // prints each line as soon as its picture has been read.
    nlohmann::json out;
    out["file"] = path;
    out["container"] = wpg::containerKindName(container.kind());
    out["description"] = container.description();
    // Stands for the container itself, which has been read by now. A picture inside that fails to
    // load carries its own result in its entry and does not change this one.
    addResult(out, FLT_SUCCESS);
    nlohmann::json pictures = nlohmann::json::array();
    if (!json) {
        std::cout << path << ": " << container.description() << ", " << container.count()
                  << (container.count() == 1 ? " picture" : " pictures") << "\n";
    }
    for (int32_t i = 0; i < container.count(); ++i) {
        const wpg::ContainedPicture& p = container.picture(i);
        std::string why;
        // The picture is a run of bytes within another file, and this gives a path under which
        // summarize can load it like a loose one. An empty path is reported as FLT_ERR_NO_MEMORY
        // for this picture alone, and the loop goes on with the next.
        const std::string input = pictureInputPath(p, &why);
        DrawingSummary drawing;
        if (input.empty()) drawing.result = FLT_ERR_NO_MEMORY;
        else drawing = summarize(input);
        if (json) {
            nlohmann::json entry = pictureJson(p, i + 1);
            addResult(entry, drawing.result);
            // The measurements are added only after a good load; otherwise the entry has what the
            // container tells of the picture, and the result.
            if (drawing.result == FLT_SUCCESS) {
                entry["objects"] = drawing.survey.objects;
                entry["inches"] = nlohmann::json::array({drawing.size.inchesX, drawing.size.inchesY});
                entry["unitsPerInch"] = drawing.unitsPerInch;
                entry["pixels"] = nlohmann::json::array({drawing.size.width, drawing.size.height});
            }
            pictures.push_back(entry);
            continue;
        }
        std::cout << "  " << i + 1 << ". " << (p.name[0] ? p.name : wpg::pictureRoleName(p.role)) << " (" << p.where
                  << "): ";
        if (p.version > 0) std::cout << "WPG version " << p.version << ", ";
        std::cout << p.size << " bytes";
        // A picture that does not load keeps its line; the words "not drawn" take the place of the
        // file name in the message.
        if (drawing.result == FLT_SUCCESS) std::cout << ", " << sizeText(drawing);
        else std::cout << ", " << resultMessage("not drawn", drawing.result);
        if (p.caption[0]) std::cout << ", caption \"" << p.caption << "\"";
        std::cout << "\n";
    }
    if (json) {
        out["pictures"] = pictures;
        printJsonLine(out);
    }
    (void)verbose;
}

// Puts one file through a fixed order of questions: can it be opened, does fltInfo accept it, is
// it a WPG1 file of bitmaps, is it a container, and only then what does it hold. Each way out
// prints one JSON object when json is set, so the output has one for each file named.
void infoOne(const std::string& path, bool json, bool verbose) {
    nlohmann::json out;
    out["file"] = path;
    Input input;
    std::string why;
    const bool usable = prepareInput(path, &input, &why);
    // When the input could not be prepared, the path as given only serves to construct the object;
    // usable is tested first and the handle is never used.
    ReadFile file(usable ? input.path : path);
    if (!usable || !file.isOpen()) {
        // The key is present for a refused file too, as null, so a reader of the JSON can test its
        // value without first asking whether it is there.
        out["version"] = nullptr;
        addResult(out, FLT_ERR_FILE_OPEN);
        if (usable) why = std::strerror(EACCES);
        out["reason"] = why;
        if (json) printJsonLine(out);
        reportLoadFailure(path, FLT_ERR_FILE_OPEN, false, why.c_str());
        return;
    }

    // The host owns both records; fltInfo writes only the fields it fills.
    auto fileInfo = std::make_unique<FileInfo>();
    std::memset(fileInfo.get(), 0, sizeof(FileInfo));
    FilterInfoData data;
    std::memset(&data, 0, sizeof data);
    // data only points at the file handle and at fileInfo, so both have to outlive the call. The
    // answer is read from fileInfo afterwards.
    data.file = file.handle();
    data.fileInfo = fileInfo.get();
    data.width = 0;
    data.height = 0;
    int32_t result = fltInfo(&data);
    // A WPG1 file of bitmaps alone: fltInfo leaves it to a host's raster
    // filter, the tool reads it itself.
    wpg::io::PictureRead read;
    // Asked only after fltInfo has refused the format, and the order of the tests keeps read from
    // being looked at before identifyPicture has filled it. A match turns the result into success,
    // which also keeps the container test below from running.
    const bool bitmapsAlone = result == FLT_ERR_FILE_FORMAT &&
        wpg::io::identifyPicture(input.path, &read) == FLT_SUCCESS && read.bitmapOnlyWpg1;
    if (bitmapsAlone) result = FLT_SUCCESS;

    // fltInfo has had the same handle, so the position is set back to the start before reading.
    // All 16 bytes are required: a shorter file is not looked at as a container and keeps the
    // plain format error.
    uint8_t head[16] = {};
    const bool sniffed = result == FLT_ERR_FILE_FORMAT && imgSeekFile(file.handle(), 0, IMG_SEEK_SET) == 0 &&
        imgReadFile(file.handle(), head, static_cast<int32_t>(sizeof head)) == static_cast<int32_t>(sizeof head);
    if (sniffed && wpg::looksLikeContainer(head, sizeof head)) {
        // Not a picture: perhaps a document or slide show that holds some,
        // or a file whose kind can be named.
        ContainerFile container;
        const int32_t opened = container.open(input.path);
        if (opened == FLT_SUCCESS && container.isContainer()) return infoContainer(path, container, json, verbose);
        // A file with no description, or one the container reader takes for a WPG picture, falls
        // through to the plain refusal below, which passes verbose on and so can say where reading
        // stopped.
        if (!container.description().empty() && container.kind() != wpg::kContainerWpgPicture) {
            // A container left unread for want of memory or of the container
            // module says so by its own result, not as a malformed picture.
            const int32_t code = opened == FLT_ERR_FILE_FORMAT || opened == FLT_SUCCESS ? result : opened;
            out["version"] = nullptr;
            addResult(out, code);
            out["reason"] = container.description();
            if (json) printJsonLine(out);
            reportLoadFailure(path, code, false, container.description().c_str());
            return;
        }
    }
    if (result != FLT_SUCCESS) {
        out["version"] = nullptr;
        addResult(out, result);
        if (json) printJsonLine(out);
        reportLoadFailure(path, result, verbose);
        return;
    }
    // The filter does not tell the host which version it found.
    const int version = wpg::io::headerMajorVersion(file.handle());
    // A full load, which goes further than fltInfo did and may fail where fltInfo succeeded. Its
    // result is therefore kept apart from result.
    const DrawingSummary drawing = summarize(input.path);
    if (json) {
        out["version"] = version;
        addResult(out, result);
        out["bitmapOnly"] = bitmapsAlone;
        // fltInfo refused a file of bitmaps alone, so fileInfo holds no answer worth showing for
        // it.
        if (!bitmapsAlone) {
            out["format"] = fileInfo->format;
            out["width"] = fileInfo->width;
            out["height"] = fileInfo->height;
            out["bitsPerPixel"] = fileInfo->bitsPerPixel;
        }
        if (drawing.result == FLT_SUCCESS) {
            out["extent"] = nlohmann::json::array({nlohmann::json::array({drawing.extentA.x, drawing.extentA.y}),
                                                   nlohmann::json::array({drawing.extentB.x, drawing.extentB.y})});
            // Writes the corners in the order the drawing gives them, without sorting, so the
            // first may be the larger.
            const auto box = [](const VecPoint& a, const VecPoint& b) {
                return nlohmann::json::array({nlohmann::json::array({a.x, a.y}), nlohmann::json::array({b.x, b.y})});
            };
            // A default-constructed json is null, so the key is there even when the file declares
            // no page.
            out["declaredFrame"] = drawing.declaresFrame ? box(drawing.declaredA, drawing.declaredB) : nlohmann::json();
            out["frame"] = box(drawing.frameA, drawing.frameB);
            out["frameIs"] = drawing.frameDeclared ? "declared" : "drawing";
            out["layers"] = drawing.layers;
            out["objects"] = drawing.survey.objects;
            // Every kind the kernel holds, those the picture has none of too.
            nlohmann::json kinds = nlohmann::json::object();
            for (int32_t i = 0; i < drawing.survey.kinds; ++i)
                kinds[vecKindName(vecKindAt(i))] = drawing.survey.byKind[i];
            if (drawing.survey.otherKinds > 0) kinds["other"] = drawing.survey.otherKinds;
            out["objectsByKind"] = kinds;
            out["inches"] = nlohmann::json::array({drawing.size.inchesX, drawing.size.inchesY});
            out["unitsPerInch"] = drawing.unitsPerInch;
            out["pixels"] = nlohmann::json::array({drawing.size.width, drawing.size.height});
        } else {
            // fltInfo accepted the file, but reading it fails.
            nlohmann::json load;
            // The outer result stays FLT_SUCCESS, as the file was recognised; the failed load has
            // its code in an object of its own.
            addResult(load, drawing.result);
            out["load"] = load;
        }
        printJsonLine(out);
    } else {
        std::cout << path << ": WPG version " << version << " picture";
        if (bitmapsAlone) std::cout << " of bitmaps alone (which fltInfo leaves to a host's raster filter)";
        if (drawing.result == FLT_SUCCESS) std::cout << ", " << sizeText(drawing);
        std::cout << "\n";
        if (drawing.result == FLT_SUCCESS) {
            std::cout << "  extent (" << number(drawing.extentA.x) << ", " << number(drawing.extentA.y) << ") - ("
                      << number(drawing.extentB.x) << ", " << number(drawing.extentB.y) << ") at " << unitsText(drawing)
                      << ", " << drawing.layers << (drawing.layers == 1 ? " layer, " : " layers, ")
                      << drawing.survey.objects << (drawing.survey.objects == 1 ? " object" : " objects");
            if (drawing.survey.objects > 0) std::cout << ": " << countsText(drawing.survey);
            std::cout << "\n";
            std::cout << "  frame (" << number(drawing.frameA.x) << ", " << number(drawing.frameA.y) << ") - ("
                      << number(drawing.frameB.x) << ", " << number(drawing.frameB.y) << "), ";
            // The order of these cases matters. A lone bitmap comes before the page tests because
            // it is framed by itself even when a page is declared. The page that matches the
            // extent to the unit comes before the general case, which would otherwise say that it
            // has no area or holds nothing drawn.
            if (drawing.frameDeclared) {
                std::cout << "the page the file declares";
            } else if (drawing.oneBitmap) {
                std::cout << "the extent: one bitmap alone is framed by itself";
            } else if (drawing.declaresFrame && pageRoundsFrame(drawing)) {
                std::cout << "the extent, which the page the file declares matches to the unit";
            } else if (drawing.declaresFrame) {
                std::cout << "the extent: the page the file declares, (" << number(drawing.declaredA.x) << ", "
                          << number(drawing.declaredA.y) << ") - (" << number(drawing.declaredB.x) << ", "
                          << number(drawing.declaredB.y) << "), has no area or holds nothing drawn";
            } else {
                std::cout << "the extent: the file declares no page";
            }
            std::cout << "\n";
        }
    }
    // Stands after both output forms, so a failed load is reported in the same way with JSON as
    // with text.
    if (drawing.result != FLT_SUCCESS) {
        reportLoadFailure(path, drawing.result, verbose,
                          bitmapsAlone ? "a WPG1 file of bitmaps alone, but reading them fails"
                                       : "fltInfo accepts the file, but loading it fails");
    }
}

} // namespace

void addInfoOptions(CLI::App* info) {
    // The callback holds a copy of the shared pointer, as the fields are filled and used after
    // this function has returned.
    auto options = std::make_shared<InfoOptions>();
    info->set_help_flag("--help,-?", "Show this help and exit");
    info->footer("For each FILE: whether it is a WPG picture this filter reads and its WPG version (1 or "
                 "2), its size in inches (its frame in the units to the inch its Start WPG declares; 1200 for WPG1 "
                 "and when it declares none) and in pixels at wpg render's "
                 "default size (of its frame), then its extent in WPG units, its layers and its objects by "
                 "kind, and its frame: the page the file declares, or the extent when it declares none "
                 "that holds the drawing (wpg render --frame). A file "
                 "that cannot be read is reported on stderr as 'FILE: RESULT_CODE: meaning (reason)', and "
                 "the exit status is then 1. - reads standard input.\n\n"
                 "--json prints one object per file, with the fields: file; version (1, 2, or null when "
                 "refused); result (FLT_SUCCESS or the code's name); code, meaning and reason (on failure); "
                 "bitmapOnly (true for a WPG1 file of bitmaps alone, which fltInfo refuses so that a host "
                 "gives it to a raster filter; the tool reads it); format, width, height, bitsPerPixel "
                 "(what fltInfo tells a host; not for bitmaps alone); extent ([[x0, y0], [x1, "
                 "y1]] in WPG units); declaredFrame (the page the file declares, or null); frame (the box "
                 "renders fit); frameIs (declared or drawing); layers; objects; objectsByKind (count per "
                 "kind); inches ([width, height]); unitsPerInch (the WPG units of one inch); pixels ([width, height] "
                 "at the default render size); load "
                 "(result, code and meaning when the file is recognised but reading it fails).\n\n"
                 "Example:\n  wpg info --json clipart/*.wpg");
    info->add_option("FILE", options->files, "Pictures to describe; - reads standard input")->required();
    info->add_flag("--json", options->json, "One JSON object per file instead of text (fields below)");
    info->add_flag("-v,--verbose", options->verbose, "On failure, also say where reading the file stopped");
    info->callback([options] {
        // infoOne returns nothing that could end the loop, so a file that is refused does not keep
        // the later ones from being described, in the order given.
        for (const std::string& file : options->files) infoOne(file, options->json, options->verbose);
    });
}

} // namespace wpgtool
