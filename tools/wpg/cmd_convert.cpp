// wpg convert: loads a WPG1 or WPG2 picture into a drawing and saves it as
// WPG2, through fltLoad and fltSave as a host does.
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "tool_common.h"
#include "wpg/filter.h"

namespace wpgtool {

namespace {

struct ConvertOptions {
    std::string input;
    std::string output;
};

// The drawing lives in a zero-filled handle the host reserves; freed with
// the object.
class Drawing {
public:
    Drawing() : handle_(std::make_unique<VectorHandle>()) {
        std::memset(handle_.get(), 0, sizeof(VectorHandle));
        ready_ = vecInitDrawing(handle_.get()) == FLT_SUCCESS;
    }
    ~Drawing() {
        if (ready_) vecFreeDrawing(handle_.get());
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    bool ready() const { return ready_; }
    VectorHandle* get() { return handle_.get(); }

private:
    std::unique_ptr<VectorHandle> handle_;
    bool ready_ = false;
};

void fail(const char* step, const std::string& file, int32_t code) {
    std::cerr << "wpg convert: " << step << " failed: " << resultMessage(file, code) << '\n';
    exitStatus = 1;
}

void convert(const ConvertOptions& options) {
    Drawing drawing;
    if (!drawing.ready()) {
        fail("loading", options.input, FLT_ERR_NO_MEMORY);
        return;
    }
    // The host's load record is large and mostly its own; zero it all.
    auto load = std::make_unique<FilterLoadData>();
    std::memset(load.get(), 0, sizeof(FilterLoadData));
    load->fileName = options.input.c_str();
    load->loadMode = FLT_LOAD_DRAWING;
    load->drawing = drawing.get();
    const int32_t loaded = fltLoad(load.get());
    if (loaded != FLT_SUCCESS) {
        fail("loading", options.input, loaded);
        return;
    }

    FilterSaveData save;
    std::memset(&save, 0, sizeof save);
    save.fileName = options.output.c_str();
    save.format = FLT_SAVE_FORMAT_WPG2;
    save.drawing = drawing.get();
    const int32_t saved = fltSave(&save);
    if (saved != FLT_SUCCESS) {
        fail("saving", options.output, saved);
        return;
    }
}

} // namespace

void addConvertCommand(CLI::App& app) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* command = app.add_subcommand("convert", "Convert a WPG1 or WPG2 picture to a WPG2 file");
    command->footer(
        "IN is loaded into a drawing with fltLoad (drawing mode) and written to OUT with fltSave. "
        "Text is written as the outlines of its characters, ellipses and curves as straight "
        "segments. OUT is replaced only when the whole file was written. On failure the tool "
        "prints 'wpg convert: loading|saving failed: FILE: RESULT_CODE: meaning' on stderr and "
        "exits with status 1.");
    command->add_option("IN", options->input, "WPG1 or WPG2 picture to read")->required();
    command->add_option("OUT", options->output, "WPG2 file to write")->required();
    command->callback([options] { convert(*options); });
}

} // namespace wpgtool
