// The wpg tool's subcommands. Each lives in its own file and gives its
// subcommand its options, help and action; main() names them and runs the
// one the user named.
#ifndef WPG_TOOL_COMMANDS_H
#define WPG_TOOL_COMMANDS_H

#include <CLI/CLI.hpp>

namespace wpgtool {

void addInfoOptions(CLI::App* info);
void addRenderOptions(CLI::App* render);
void addDumpOptions(CLI::App* dump);
void addConvertOptions(CLI::App* command);
void addExtractOptions(CLI::App* command);

// A subcommand as wpg --help lists it, and what builds the rest of it.
struct Command {
    const char* name;
    const char* summary;
    void (*addOptions)(CLI::App* command);
};

// Set by the command that ran: the process's exit status.
extern int exitStatus;

} // namespace wpgtool

#endif
