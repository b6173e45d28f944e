#include "app/startup.h"

// A Windows session always has a desktop to open windows on.
bool haveDisplay() { return true; }
