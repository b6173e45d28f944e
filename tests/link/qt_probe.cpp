// Must not compile: the protocol layer has no Qt on its include path.
#include <QtCore/QString>
#include "link/core/codes.h"
