#pragma once
// The width of the terminal that standard output shows on.
namespace veltra::cli {

// Columns of the terminal now; 80 when it cannot be told.
int terminal_columns();

}  // namespace veltra::cli
