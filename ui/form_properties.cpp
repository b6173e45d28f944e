#include "ui/form_properties.h"

#include <QFontInfo>
#include <QLabel>
#include <QWidget>

namespace veltra::ui {
namespace {

const QString kNarrowedFamily = QStringLiteral("MS Sans Serif");

void applyPixelSize(QWidget& w) {
  const QVariant pixels = w.property("pixelSize");
  if (!pixels.isValid()) return;
  QFont f = w.font();
  f.setPixelSize(pixels.toInt());
  w.setFont(f);
}

void narrowBoldStandIn(QWidget& w) {
  QFont f = w.font();
  if (!f.bold() || f.family() != kNarrowedFamily) return;
  // QFontInfo reports the family actually used; a match means the real font is installed, and it
  // stays as designed.
  if (QFontInfo(f).family().compare(kNarrowedFamily, Qt::CaseInsensitive) == 0) return;
  f.setStretch(QFont::SemiCondensed);
  w.setFont(f);
}

}  // namespace

void applyFormProperties(QWidget& window) {
  QList<QWidget*> widgets = window.findChildren<QWidget*>();
  // The window comes first, so its pixel size is set before its children read their fonts.
  widgets.prepend(&window);
  // Fonts first: a label's size follows from the font it is drawn with.
  for (QWidget* w : widgets) applyPixelSize(*w);
  for (QWidget* w : widgets) narrowBoldStandIn(*w);
  for (QWidget* w : widgets) {
    auto* label = qobject_cast<QLabel*>(w);
    // A label without the property reads as false and keeps its designed size.
    if (label && label->property("autoSize").toBool()) label->adjustSize();
  }
}

}  // namespace veltra::ui
