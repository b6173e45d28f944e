#include "cli/console_text.h"

namespace veltra::cli {

// A terminal takes the bytes as its locale says: UTF-8 on any current system.
void show_utf8_on_console() {}

}  // namespace veltra::cli
