// orvane: the desktop launcher. Built twice: against the real services, and as
// orvane-demo against the local demo world.
#include "app/program.hpp"
#include "shell/gtk/gtk_shell.hpp"

int main(int argc, char** argv) {
  orvane::shell::gtk::GtkShell shell(orvane::shell::gtk::CurrentEnvironment());
  orvane::app::AppOptions options;
#ifdef ORVANE_DEMO_WORLD
  options.settings = orvane::app::Settings::Demo();
#endif
  return orvane::app::RunProgram(shell, orvane::shell::EmbeddedAssets(), std::move(options), argc,
                                 argv);
}
