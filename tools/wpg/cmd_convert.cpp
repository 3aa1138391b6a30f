// wpg convert: not built yet; the subcommand is registered once it is.
#include "commands.h"

namespace wpgtool {

void addConvertCommand(CLI::App&) {}

} // namespace wpgtool
