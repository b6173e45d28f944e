/*
 * The account's name from GetUserNameW, whose count includes the ending null; empty when the call
 * fails.
 */
#include <windows.h>

#include <QString>

#include "fleet/audit/login_name.h"

namespace veltra::fleet {

std::string login_name() {
  wchar_t name[256 + 1];
  DWORD size = sizeof name / sizeof name[0];
  if (!GetUserNameW(name, &size) || size == 0) return {};
  return QString::fromWCharArray(name, static_cast<qsizetype>(size - 1)).toStdString();
}

}  // namespace veltra::fleet
