#pragma once
// Every window and dialog opens whole on the screen it opens on: no larger
// than the screen's free area (a layout that needs more scrolls inside), and
// moved onto it. A place remembered from a larger screen, or a designed size
// at 200 % scaling, would otherwise put controls out of reach.
class QWidget;

namespace veltra::ui {

// Shrinks and moves the window, now, to lie within its screen's free area.
void fitOnScreen(QWidget& window);

// Fits the window each time it is shown.
void keepOnScreen(QWidget& window);

}  // namespace veltra::ui
