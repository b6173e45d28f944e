/*
 * Starts the fleet window program: help and version are answered from the command line before any
 * Qt object exists, the program exits with status 2 when no display is found, and otherwise it
 * builds the application and the window, shows it, and runs the event loop until it ends.
 */
#include <QApplication>

#include "fleet_window/fleet_window.h"
#include "ui/display.h"
#include "ui/program_options.h"

#ifndef VELTRA_VERSION
// A build that defines no version reports 0 for --version.
#define VELTRA_VERSION "0"
#endif

namespace {

// The text --help prints; it goes to answerCommandLine together with the program's name and
// version.
constexpr const char* kHelp =
    "Usage: veltra-fleet [OPTION]...\n"
    "Opens the VELTRA Fleet window: every unit in one table, as the last find left\n"
    "it. Find units on every adapter, in address ranges and from a host list; read\n"
    "their settings in parallel; change settings on many units at once from typed\n"
    "values, an exported document or a CSV plan, with a preview before anything is\n"
    "written and a read-back after; upload system (.bin) and web server (.wsf)\n"
    "files with resends and a canary group; stop a run, select the units that\n"
    "failed, and export the table as CSV or JSON. A row is a unit, known by its\n"
    "MAC: another unit answering at its address is refused and gets nothing.\n"
    "Units found before and silent now stay in the table, greyed, with when they\n"
    "were last seen. Every write and every upload goes to the audit log, as it\n"
    "does from veltra.\n"
    "The window needs a display (X11 or Wayland); Qt's own options, such as\n"
    "-platform NAME, are accepted. The command-line tool veltra does the same\n"
    "from a shell (veltra inventory, set, import, upload, audit).\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Help and version are answered before QApplication is built, so they need no display; a
  // returned value is the exit status and ends the program at once.
  if (const auto answered = veltra::ui::answerCommandLine(argc, argv, {"veltra-fleet", VELTRA_VERSION, kHelp}))
    return *answered;
  // The display check comes before QApplication is built; without a display the program ends with
  // status 2.
  if (!veltra::ui::haveDisplay("veltra-fleet")) return 2;
  QApplication app(argc, argv);
  veltra::fleet_window::FleetWindow window;
  // On Linux Qt appends the display name to every title that does not already
  // end with it; the title names the program once.
  QApplication::setApplicationDisplayName(window.windowTitle());
  window.show();
  return QApplication::exec();
}
