// Program entry shared by the launcher's executables: sets up logging, the
// application object and the shell, and runs until the window closes.
#pragma once

#include "app/app.hpp"
#include "shell/shell.hpp"

namespace orvane::app {

int RunProgram(shell::Shell& shell, std::span<const shell::Asset> assets, AppOptions options,
               int argc, char** argv);

}  // namespace orvane::app
