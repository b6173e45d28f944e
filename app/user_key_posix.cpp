/*
 * Keys the user by the real numeric user ID, written as decimal text.
 */
#include <unistd.h>

#include "app/user_key.h"

namespace veltra::app {

QString currentUserKey() { return QString::number(::getuid()); }

}  // namespace veltra::app
