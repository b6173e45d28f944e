// Every caption of the windows must show whole in the fonts that the
// programs fall back to on Debian, where the designed Verdana and MS Sans
// Serif are missing. The test runs with a private fontconfig set-up that
// holds only the fonts of a fresh Debian 12, once at 100 % and once at 200 %
// display scaling (QT_SCALE_FACTOR=2), where text is laid out in finer steps.
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

#include <optional>

#include "app/main_window.h"
#include "app/startup.h"
#include "fleet_window/apply_dialog.h"
#include "fleet_window/audit_dialog.h"
#include "fleet_window/fleet_window.h"
#include "fleet_window/preview_dialog.h"
#include "fleet_window/upload_dialog.h"
#include "settings/unit_settings_dialog.h"

using veltra::app::createWindows;
using veltra::app::Windows;
#include "wsf/window/wsf_builder_dialog.h"

namespace {

// A caption and the rectangle its widget draws it in, in widget coordinates.
struct Caption {
  QString text;
  QRect area;
  Qt::Alignment alignment;
  bool wraps = false;  // a label that breaks its text into lines
};

std::optional<Caption> captionOf(QWidget& w) {
  if (auto* label = qobject_cast<QLabel*>(&w)) {
    const int m = label->margin();
    return Caption{label->text(), label->contentsRect().adjusted(m, m, -m, -m), label->alignment(), label->wordWrap()};
  }
  auto* button = qobject_cast<QAbstractButton*>(&w);
  if (!button) return std::nullopt;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  if (qobject_cast<QCheckBox*>(button)) {
    return Caption{button->text(), w.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &w),
                   Qt::AlignLeft | Qt::AlignVCenter};
  }
  if (qobject_cast<QPushButton*>(button)) {
    return Caption{button->text(), w.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &w),
                   Qt::AlignCenter};
  }
  return std::nullopt;
}

QString describe(const QWidget& w) {
  const QFontInfo drawn(w.font());
  return QStringLiteral("%1/%2 in %3 %4 px%5")
      .arg(w.window()->objectName(), w.objectName(), drawn.family())
      .arg(drawn.pixelSize())
      .arg(drawn.bold() ? QStringLiteral(" bold") : QString());
}

// What keeps the caption from showing whole: its own rectangle, the edge of
// what holds it, or a sibling lying on top of it.
QStringList problemsOf(QWidget& w, const Caption& c) {
  QStringList out;
  // An "&" marks the Alt letter and is not drawn: measured as drawn.
  const QRect text = QFontMetrics(w.font()).boundingRect(
      c.area, static_cast<int>(c.alignment) | Qt::TextShowMnemonic | (c.wraps ? Qt::TextWordWrap : 0), c.text);
  const QString what = QStringLiteral("\"%1\" (%2): ").arg(c.text, describe(w));
  if (!c.area.contains(text)) {
    out << what + QStringLiteral("needs %1 x %2 px, has %3 x %4")
                      .arg(text.width())
                      .arg(text.height())
                      .arg(c.area.width())
                      .arg(c.area.height());
  }
  QWidget* holder = w.parentWidget();
  const QRect shown = text.translated(w.pos());
  if (!holder->rect().contains(shown)) out << what + QStringLiteral("runs past the edge of ") + holder->objectName();
  const QObjectList& siblings = holder->children();
  for (qsizetype i = siblings.indexOf(&w) + 1; i < siblings.size(); ++i) {
    auto* above = qobject_cast<QWidget*>(siblings[i]);
    // A dialog is a window of its own, not drawn on its parent.
    if (above && !above->isWindow() && above->isVisibleTo(w.window()) && above->geometry().intersects(shown))
      out << what + QStringLiteral("lies under ") + above->objectName();
  }
  return out;
}

TEST(Captions, EveryCaptionShowsWholeInTheFontsOfAFreshDebian) {
  const QStringList families = QFontDatabase::families();
  ASSERT_TRUE(families.contains(QStringLiteral("DejaVu Sans")))
      << "the DejaVu fonts of fonts-dejavu-core are missing (./dev test installs them)";
  for (const char* designed : {"Verdana", "MS Sans Serif"})
    ASSERT_FALSE(families.contains(QString::fromLatin1(designed))) << "not the fonts of a fresh Debian: " << designed;

  Windows windows = createWindows();
  // The dialog as the operator works in it: the loading panel gone.
  windows.settingsDialog->findChild<QWidget*>(QStringLiteral("loadingPanel"))->hide();
  // The fleet window and its dialogs are laid out when shown, at their designed size.
  veltra::fleet_window::FleetWindow fleet;
  veltra::fleet_window::ApplyDialog apply(12, {}, &fleet);
  veltra::fleet_window::PreviewDialog preview({}, &fleet);
  veltra::fleet_window::AuditDialog audit(QStringLiteral("audit.jsonl"), {}, &fleet);
  veltra::fleet_window::UploadDialog upload(12, QStringLiteral("a lost datagram sent again up to 15 times."), {},
                                            &fleet);
  for (QWidget* laidOut : std::initializer_list<QWidget*>{&fleet, &apply, &preview, &audit, &upload}) laidOut->show();
  // The run at 200 % must really draw at twice the pixels.
  const double scale =
      qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
  EXPECT_EQ(fleet.devicePixelRatio(), scale);
  QStringList problems;
  int checked = 0;
  for (QWidget* window :
       std::initializer_list<QWidget*>{windows.mainWindow.get(), windows.settingsDialog.get(), windows.builder.get(),
                                       &fleet, &apply, &preview, &audit, &upload}) {
    window->ensurePolished();
    for (QWidget* w : window->findChildren<QWidget*>()) {
      w->ensurePolished();
      const auto caption = captionOf(*w);
      if (!caption || caption->text.isEmpty()) continue;
      ++checked;
      problems << problemsOf(*w, *caption);
    }
  }
  EXPECT_GT(checked, 90) << "the windows' captions were not found";
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
