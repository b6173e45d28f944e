#pragma once
// Who runs this process, as a short stable text: copies run by different
// users of one PC are different programs.
#include <QString>

namespace veltra::app {

QString currentUserKey();

}  // namespace veltra::app
