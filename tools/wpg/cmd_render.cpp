// wpg render: not built yet; the subcommand is registered once it is.
#include "commands.h"

namespace wpgtool {

void addRenderCommand(CLI::App&) {}

} // namespace wpgtool
