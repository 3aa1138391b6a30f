// wpg: inspect, render, convert, dump and extract WordPerfect Graphics pictures.
#include <CLI/CLI.hpp>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "commands.h"
#include "tool_common.h"
#include "wpg/imaging.h"

namespace wpgtool {
int exitStatus = 0;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC 12's leak checker takes a dynamically loaded library's thread-local
// block that happens to start 16 bytes into a page for one with a glibc
// 2.19 header in front, reads a start and a size from before it, and
// crashes at exit while scanning them (libjpeg's 8-byte block, once the
// import module was opened, landed there). Without following
// __tls_get_addr it scans the threads' static blocks and the heap alone.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

namespace {

// An interrupted save or render must not leave its temporary beside the
// target: remove every pending one, then end as the signal would have.
void removeTemporariesAndEnd(int signal) {
    imgRemovePendingTemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// In the order wpg --help lists them.
constexpr wpgtool::Command kCommands[] = {
    {"info", "Describe pictures: WPG version, size in inches and pixels, layers and objects", wpgtool::addInfoOptions},
    {"render", "Draw pictures as PNG, SVG, PDF, PS or EPS files", wpgtool::addRenderOptions},
    {"dump",
     "Read FILE and print every layer and object of the picture, one per line: kind, points, pen, brush, text and "
     "raster size. A file that cannot be read is reported on stderr with the reason; the exit status is then 1. "
     "Example: wpg dump --json picture.wpg",
     wpgtool::addDumpOptions},
    {"convert", "Convert WPG, PNG, JPEG and SVG pictures to WPG2 (or WPG1) files", wpgtool::addConvertOptions},
    {"extract", "Take the pictures out of WordPerfect documents, templates and Presentations files",
     wpgtool::addExtractOptions},
};

// Whether a command's name is among the arguments. Only those commands get
// their options: the help of the application lists the others by name and
// summary alone, and a command not named is never run. Building all five
// commands' options cost every start a million instructions.
bool named(int argc, char** argv, const char* command) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], command) == 0) return true;
    return false;
}

void handleInterruptions() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// The command the arguments name, run; the exit status.
int runCommand(int argc, char** argv) {
    CLI::App app{"wpg: inspect, render, convert, dump and extract WordPerfect Graphics (WPG) pictures"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "wpg " WPG_TOOL_VERSION, "Print the version and exit");
    for (const wpgtool::Command& c : kCommands) {
        CLI::App* command = app.add_subcommand(c.name, c.summary);
        if (named(argc, argv, c.name)) c.addOptions(command);
    }
    app.set_help_flag("--help,-?", "Show this help and exit");
    // --help and --version after any command as before it. -h is help too,
    // except in render, where it is the height as in rsvg-convert.
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
        command->set_help_flag(command->get_name() == "render" ? "--help,-?" : "--help,-h,-?",
                               "Show this help and exit");
        command->set_version_flag("--version", "wpg " WPG_TOOL_VERSION, "Print the version and exit");
    }
    app.footer("Exit status: 0 all done, 1 some file failed, 2 a usage error. "
               "`wpg COMMAND --help` explains each command.");
    // CLI11 would answer an unknown option before the command with "A
    // subcommand is required".
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
        const std::string first = argv[1];
        if (first != "--help" && first != "-?" && first != "--version") {
            std::cerr << "wpg: unknown option " << first
                      << "; give a command first: info, render, convert, dump or extract "
                      << "(wpg --help lists them)\n";
            return wpgtool::kExitUsage;
        }
    }
    // So would a misspelt command.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        std::string names;
        for (const wpgtool::Command& c : kCommands) {
            known = known || std::strcmp(argv[1], c.name) == 0;
            names += names.empty() ? "" : ", ";
            names += c.name;
        }
        if (!known) {
            std::cerr << "wpg: " << argv[1] << " is not a command: the commands are " << names
                      << " (wpg --help lists them)\n";
            return wpgtool::kExitUsage;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Said as every other usage error is: the command, then what is wrong.
        std::string command = "wpg";
        for (CLI::App* sub : app.get_subcommands([](CLI::App* s) { return s->parsed(); }))
            command += " " + sub->get_name();
        std::string what = e.what();
        if (what.size() > 1 && std::islower(static_cast<unsigned char>(what[1])))
            what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
        std::cerr << command << ": " << what << " (" << command << " --help lists the options)\n";
        return wpgtool::kExitUsage;
    }
    return wpgtool::finishStandardOutput();
}

} // namespace

int main(int argc, char** argv) {
    handleInterruptions();
    const int status = runCommand(argc, argv);
#ifdef WPG_TOOL_ENDS_AT_ONCE
    // The outputs are complete and flushed: what is left to free is the
    // kernel's to take back, and the libraries' destructors and exit
    // handlers would only walk it (and fault in their own pages).
    std::fflush(nullptr);
    std::_Exit(status);
#endif
    return status;
}
