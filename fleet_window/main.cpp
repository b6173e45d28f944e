#include <QApplication>

#include "fleet_window/fleet_window.h"
#include "ui/display.h"
#include "ui/program_options.h"

#ifndef VELTRA_VERSION
#define VELTRA_VERSION "0"
#endif

namespace {

constexpr const char* kHelp =
    "Usage: veltra-fleet [OPTION]...\n"
    "Opens the VELTRA Fleet window: every unit in one table. Find units on every\n"
    "adapter, in address ranges and from a host list; read their settings in\n"
    "parallel; change settings on many units at once from typed values, an\n"
    "exported document or a CSV plan, with a preview before anything is written\n"
    "and a read-back after; upload system (.bin) and web server (.wsf) files with\n"
    "resends and a canary group; stop a run, select the units that failed, and\n"
    "export the table as CSV or JSON. Units found before and silent now stay in the\n"
    "table, greyed, with when they were last seen. Every write goes to the audit\n"
    "log, as it does from veltra.\n"
    "The window needs a display (X11 or Wayland); Qt's own options, such as\n"
    "-platform NAME, are accepted. The command-line tool veltra does the same\n"
    "from a shell (veltra inventory, set, import, upload, audit).\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = veltra::ui::answerCommandLine(argc, argv, {"veltra-fleet", VELTRA_VERSION, kHelp}))
    return *answered;
  if (!veltra::ui::haveDisplay("veltra-fleet")) return 2;
  QApplication app(argc, argv);
  veltra::fleet_window::FleetWindow window;
  // On Linux Qt appends the display name to every title that does not already
  // end with it; the title names the program once.
  QApplication::setApplicationDisplayName(window.windowTitle());
  window.show();
  return QApplication::exec();
}
