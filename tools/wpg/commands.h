// The wpg tool's subcommands. Each lives in its own file and adds itself to
// the application; main() runs the one the user named.
#ifndef WPG_TOOL_COMMANDS_H
#define WPG_TOOL_COMMANDS_H

#include <CLI/CLI.hpp>

namespace wpgtool {

void addInfoCommand(CLI::App& app);
void addRenderCommand(CLI::App& app);
void addDumpCommand(CLI::App& app);
void addConvertCommand(CLI::App& app);
void addExtractCommand(CLI::App& app);

// Set by the command that ran: the process's exit status.
extern int exitStatus;

} // namespace wpgtool

#endif
