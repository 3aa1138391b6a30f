// wpg: inspect, render, convert and dump WordPerfect Graphics pictures.
#include <CLI/CLI.hpp>

#include "commands.h"

namespace wpgtool {
int exitStatus = 0;
}

int main(int argc, char** argv) {
    CLI::App app{"wpg: inspect, render, convert and dump WordPerfect Graphics (WPG) pictures"};
    app.require_subcommand(1);
    wpgtool::addInfoCommand(app);
    wpgtool::addRenderCommand(app);
    wpgtool::addDumpCommand(app);
    wpgtool::addConvertCommand(app);
    CLI11_PARSE(app, argc, argv);
    return wpgtool::exitStatus;
}
