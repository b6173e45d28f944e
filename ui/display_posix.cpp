/*
 * Decides, on X11 and Wayland systems, whether Qt can open a window. A platform named in
 * QT_QPA_PLATFORM, or a non-empty DISPLAY or WAYLAND_DISPLAY, is enough; otherwise a hint goes to
 * stderr and the answer is false.
 */
#include <QByteArray>
#include <QtGlobal>
#include <cstdio>

#include "ui/display.h"

namespace veltra::ui {

bool haveDisplay(const char* program) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty()) return true;  // the user chose one (offscreen, xcb, ...)
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return true;
  std::fprintf(stderr,
               "%s: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
               "Run it on a desktop, or under Xvfb (xvfb-run ./dev run), or with QT_QPA_PLATFORM=offscreen.\n",
               program);
  return false;
}

}  // namespace veltra::ui
