// wpg info: not built yet; the subcommand is registered once it is.
#include "commands.h"

namespace wpgtool {

void addInfoCommand(CLI::App&) {}

} // namespace wpgtool
