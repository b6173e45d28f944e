#pragma once
// The windows' layouts live in Qt Designer files. Two things of them have no
// field in Qt's form format, so the files carry them as dynamic properties,
// applied here once setupUi has built a window:
//   "pixelSize"  a font size in pixels (the format stores points only, and
//                the dialogs are designed in pixels);
//   "autoSize"   a label that takes the size of its caption in the font it is
//                drawn with, whatever font stands in for the designed one.
// Where "MS Sans Serif" is missing (Linux), the family that stands in for it
// (DejaVu Sans on Debian) is much wider in bold; a bold caption in it is
// narrowed, so that it takes about the designed width and every caption
// keeps its designed place.
class QWidget;

namespace veltra::ui {

void applyFormProperties(QWidget& window);

}  // namespace veltra::ui
