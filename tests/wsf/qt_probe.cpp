// Must not compile: the container code has no Qt on its include path.
#include <QtCore/QString>
#include "wsf/format/container.h"
