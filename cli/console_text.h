#pragma once
// veltra writes UTF-8, and a terminal shows it as written. A Windows console
// would read the bytes in its own code page (often 437 or 850), so a unit's
// "é" would show as two other signs there: standard output and error that
// are consoles get the text as UTF-16 instead.
namespace veltra::cli {

void show_utf8_on_console();

}  // namespace veltra::cli
