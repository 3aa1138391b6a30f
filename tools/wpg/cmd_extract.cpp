// wpg extract: writes each picture a document, template or slide show holds
// as a .wpg file of its exact bytes, and says what it found.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "batch.h"
#include "commands.h"
#include "container_pictures.h"
#include "output_file.h"
#include "tool_common.h"

namespace wpgtool {

namespace {

// Text, JSON and quiet affect only what is reported; the same pictures are written in each case.
// Errors go to stderr under all of them.
struct ExtractOptions {
    std::vector<std::string> files;
    std::string outDir;
    bool keepTree = false;
    bool json = false;
    bool quiet = false;
};

// The qualified name is needed in the body: an unqualified call would find this one-argument
// function first and not the shared one.
void usageError(const std::string& message) { wpgtool::usageError("wpg extract", message); }

// What the first pass of extract learns about one file and the second pass uses. The container
// stays open between the two, since the pictures are written from the data it gives.
struct Document {
    std::string file;
    // Held by pointer, so a Document can be moved into the vector, and moved again when the vector
    // grows, while the ContainerFile itself stays where it is.
    std::unique_ptr<ContainerFile> container = std::make_unique<ContainerFile>();
    int32_t result = FLT_SUCCESS;
    size_t firstOutput = 0; // of its pictures in the list of outputs
};

void extract(const ExtractOptions& options) {
    // All names are checked before any document is opened, so a "-" anywhere in the list ends the
    // run with nothing written.
    for (const std::string& f : options.files)
        if (isStandardStream(f)) return usageError("give documents by name; standard input (-) is not read");
    std::vector<Document> documents;
    // Proposed names of the pictures of all documents in one list, so that prepareOutputDir sees
    // them together. It has to return as many outputs in the same order. With documents of 3 and 2
    // pictures, firstOutput is 0 and 3, and the second document's last picture goes to outputs[3 +
    // 1].
    std::vector<std::string> naming;
    for (const std::string& file : options.files) {
        Document doc;
        doc.file = file;
        doc.result = doc.container->open(file);
        doc.firstOutput = naming.size();
        if (doc.result == FLT_SUCCESS && doc.container->isContainer()) {
            const std::filesystem::path folder = std::filesystem::path(file).parent_path();
            // picture() counts from 0, while the number in the file name counts from 1, as in the
            // listing of wpg info.
            for (int32_t i = 0; i < doc.container->count(); ++i)
                naming.push_back((folder / pictureStem(file, i + 1, doc.container->picture(i))).string() + ".wpg");
        }
        documents.push_back(std::move(doc));
    }
    std::vector<std::string> outputs;
    std::string error;
    // With no picture in any document the output folder is not prepared at all; each file still
    // gets its report below.
    if (!naming.empty() && !prepareOutputDir(naming, options.outDir, "wpg", options.keepTree, &outputs, &error))
        return usageError(error);

    size_t written = 0, failed = 0;
    for (const Document& doc : documents) {
        const ContainerFile& c = *doc.container;
        nlohmann::json out;
        out["file"] = doc.file;
        if (doc.result != FLT_SUCCESS || !c.isContainer()) {
            // Three cases meet here. A loose WPG picture counts as success with nothing to do; a
            // file that opened but is no container gets FLT_ERR_FILE_FORMAT; a file that failed to
            // open keeps its own code. Only the last two count as failed.
            const bool loosePicture = doc.result == FLT_SUCCESS && c.kind() == wpg::kContainerWpgPicture;
            const int32_t code = loosePicture ? FLT_SUCCESS
                : doc.result == FLT_SUCCESS   ? FLT_ERR_FILE_FORMAT
                                              : doc.result;
            addResult(out, code);
            out["description"] = c.description();
            out["pictures"] = nlohmann::json::array();
            if (options.json) printJsonLine(out);
            if (loosePicture) {
                if (!options.quiet && !options.json)
                    std::cout << doc.file << ": " << c.description() << "; nothing to extract\n";
                continue;
            }
            ++failed;
            std::cerr << resultMessage(doc.file, code) << " (" << c.description() << ")\n";
            continue;
        }
        out["container"] = wpg::containerKindName(c.kind());
        out["description"] = c.description();
        nlohmann::json pictures = nlohmann::json::array();
        bool allWritten = true;
        if (!options.quiet && !options.json)
            std::cout << doc.file << ": " << c.description() << ", " << c.count()
                      << (c.count() == 1 ? " picture" : " pictures") << "\n";
        for (int32_t i = 0; i < c.count(); ++i) {
            const wpg::ContainedPicture& p = c.picture(i);
            const std::string& target = outputs[doc.firstOutput + static_cast<size_t>(i)];
            OutputFile file;
            // The chain stops at the first step that fails, so commit is reached only after all
            // bytes are written, and file.error() then tells of the step that failed. One failed
            // picture does not keep the next from being tried.
            const bool ok = file.open(target) && file.write(p.data, p.size) && file.commit();
            nlohmann::json entry = pictureJson(p, i + 1);
            entry["output"] = target;
            addResult(entry, ok ? FLT_SUCCESS : FLT_ERR_FILE_WRITE);
            if (!ok) {
                entry["reason"] = file.error();
                std::cerr << "wpg extract: cannot write " << target << ": " << file.error() << "\n";
                allWritten = false;
            } else {
                ++written;
                if (!options.quiet && !options.json) {
                    std::cout << "  " << target << ": " << (p.name[0] ? p.name : wpg::pictureRoleName(p.role)) << ", "
                              << p.size << " bytes";
                    if (p.version > 0) std::cout << ", WPG version " << p.version;
                    if (p.caption[0]) std::cout << ", caption \"" << p.caption << "\"";
                    std::cout << "\n";
                }
            }
            pictures.push_back(entry);
        }
        addResult(out, allWritten ? FLT_SUCCESS : FLT_ERR_FILE_WRITE);
        out["pictures"] = pictures;
        if (options.json) printJsonLine(out);
        // Counts files, not pictures: a document with three pictures that could not be written
        // adds one.
        if (!allWritten) ++failed;
    }
    // The totals go to stderr, apart from the list of pictures on standard output, and are left
    // out for a single file, whose own line has already said as much.
    if (!options.quiet && !options.json && documents.size() > 1)
        std::cerr << "wpg extract: " << written << (written == 1 ? " picture" : " pictures") << " from "
                  << documents.size() << " files" << (failed ? ", " + std::to_string(failed) + " failed" : "") << "\n";
    if (failed > 0) exitStatus = kExitFailed;
}

} // namespace

void addExtractOptions(CLI::App* command) {
    // Shared with the callback, which runs after this function has returned and after the parser
    // has filled the fields.
    auto options = std::make_shared<ExtractOptions>();
    command->set_help_flag("--help,-?", "Show this help and exit");
    command->footer("Each picture inside a FILE is written, byte for byte as it is stored, to "
                    "DIR/DOCNAME-NN-NAME.wpg: DOCNAME the document's name without its extension, NN the "
                    "picture's number (as wpg info lists them), NAME the name of the picture's original file "
                    "(or background, layout, slide), characters other than letters, digits, '-', '_' and '.' "
                    "made '_'. Read: WordPerfect 6 and later documents and templates (.wpd, .wpt), "
                    "Presentations slide shows and masters (.shw, .mst) and OLE compound files holding a WPG "
                    "stream. An existing output is replaced only once the new file is completely written. "
                    "A file that holds no picture it can read is reported on stderr with what it is.\n\n"
                    "--json prints one object per FILE: file, result, description, container, and pictures "
                    "(index, name, caption, role, where, bytes, version, output, result).\n\n"
                    "Exit status: 0 all done, 1 some file failed, 2 a usage error.\n\n"
                    "Examples:\n"
                    "  wpg extract report.wpd --out-dir pictures/\n"
                    "  wpg extract cd/*/*.wpt cd/*/*.shw --out-dir pictures/ --keep-tree");
    command->add_option("FILE", options->files, "Documents, templates and slide shows")->required();
    command->add_option("--out-dir", options->outDir, "Folder for the pictures")->required();
    command->add_flag("--keep-tree", options->keepTree, "Keep the files' folders below the folder they share");
    command->add_flag("--json", options->json, "One JSON object per file instead of text (fields below)");
    command->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");
    command->callback([options] { extract(*options); });
}

} // namespace wpgtool
