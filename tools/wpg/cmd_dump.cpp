// wpg dump: not built yet; the subcommand is registered once it is.
#include "commands.h"

namespace wpgtool {

void addDumpCommand(CLI::App&) {}

} // namespace wpgtool
