#include <windows.h>

#include <QByteArray>
#include <QtGlobal>

#include "ui/display.h"

namespace veltra::ui {
namespace {

// Wine's ntdll exports wine_get_version; Windows' own does not.
bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

// A Windows session always has a desktop to open windows on. Under wine,
// Qt's default GDI font engine draws no text in line edits and spin boxes
// (labels, lists and the log draw), so the fields would look empty while
// holding what was typed; its DirectWrite engine draws them all. A platform
// the user chose is left alone.
bool haveDisplay(const char* /*program*/) {
  if (underWine() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("windows:fontengine=directwrite"));
  return true;
}

}  // namespace veltra::ui
