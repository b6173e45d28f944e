#pragma once
// Whether Qt has a platform it can open windows on, asked before the
// application object exists (it may choose the platform's options). Both
// windowed programs start with it.
namespace veltra::ui {

// True when a window can open; otherwise prints why, naming the program.
bool haveDisplay(const char* program);

}  // namespace veltra::ui
