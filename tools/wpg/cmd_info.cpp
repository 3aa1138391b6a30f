// wpg info: asks the filter, as a host does, whether each file is a WPG
// picture it reads, and shows what it tells the host.
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "tool_common.h"
#include "wpg/filter.h"

namespace wpgtool {

namespace {

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
};

// The filter does not tell the host which version it found; the tool reads
// the major version byte of the header the filter has just accepted.
int headerVersion(ImgFile file) {
    uint8_t header[11];
    if (imgSeekFile(file, 0, IMG_SEEK_SET) != 0 || imgReadFile(file, header, 11) != 11) return 0;
    return header[10];
}

void infoOne(const std::string& path, bool json) {
    nlohmann::json out;
    out["file"] = path;
    ReadFile file(path);
    if (!file.isOpen()) {
        out["version"] = nullptr;
        addResult(out, FLT_ERR_FILE_OPEN);
        if (json) printJsonLine(out);
        reportFailure(path, FLT_ERR_FILE_OPEN);
        return;
    }

    // The host owns both records; fltInfo writes only the fields it fills.
    auto fileInfo = std::make_unique<FileInfo>();
    std::memset(fileInfo.get(), 0, sizeof(FileInfo));
    FilterInfoData data;
    std::memset(&data, 0, sizeof data);
    data.file = file.handle();
    data.fileInfo = fileInfo.get();
    data.width = 0;
    data.height = 0;
    const int32_t result = fltInfo(&data);

    if (result != FLT_SUCCESS) {
        out["version"] = nullptr;
        addResult(out, result);
        if (json) printJsonLine(out);
        reportFailure(path, result);
        return;
    }
    const int version = headerVersion(file.handle());
    if (json) {
        out["version"] = version;
        addResult(out, result);
        out["format"] = fileInfo->format;
        out["width"] = fileInfo->width;
        out["height"] = fileInfo->height;
        out["bitsPerPixel"] = fileInfo->bitsPerPixel;
        printJsonLine(out);
    } else {
        std::cout << path << ": WPG version " << version << " (format " << fileInfo->format
                  << ", width " << fileInfo->width << ", height " << fileInfo->height
                  << ", bitsPerPixel " << fileInfo->bitsPerPixel << ")\n";
    }
}

} // namespace

void addInfoCommand(CLI::App& app) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* info = app.add_subcommand(
        "info", "Tell whether files are WPG pictures the filter reads, and their WPG version");
    info->footer(
        "Each FILE is opened and handed to fltInfo exactly as a host does. For an accepted file "
        "the tool prints its WPG version (1 or 2) and the values fltInfo gives the host (format, "
        "width, height, bitsPerPixel). A refused file is reported on stderr as "
        "'FILE: RESULT_CODE: meaning', and the exit status is then 1.");
    info->add_option("FILE", options->files, "WPG files to identify")->required();
    info->add_flag("--json", options->json,
                   "Print one JSON object per file (file, version, result, and the host values, "
                   "or code and meaning on failure) instead of text");
    info->callback([options] {
        for (const std::string& file : options->files) infoOne(file, options->json);
    });
}

} // namespace wpgtool
