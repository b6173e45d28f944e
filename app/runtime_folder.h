#pragma once
// The folder where this user's running programs keep their sockets and locks.
// It is the same for every shell and session of the user, whatever TMPDIR
// says, so copies started from different shells still find each other.
#include <QString>

namespace veltra::app {

QString perUserRuntimeFolder();

}  // namespace veltra::app
