// Every window and dialog opens whole on the screen it opens on: at 100 %
// and at 200 % scaling (the same tests run at both), with no place
// remembered and with one remembered from a larger screen.
#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTabBar>
#include <QTreeWidget>

#include "fleet_window/apply_dialog.h"
#include "fleet_window/audit_dialog.h"
#include "fleet_window/preview_dialog.h"
#include "fleet_window/upload_dialog.h"
#include "tests/fleet_window/window_fixture.h"

namespace fleet_window_test {
namespace {

using veltra::fleet_window::ApplyDialog;
using veltra::fleet_window::AuditDialog;
using veltra::fleet_window::AuditListing;
using veltra::fleet_window::Preview;
using veltra::fleet_window::PreviewDialog;
using veltra::fleet_window::UploadDialog;

// Where a control lies on the screen.
QRect onScreen(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

TEST_F(FleetWindowTest, EveryWindowAndDialogOpensWholeOnItsScreen) {
  const QRect screen = window->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window->frameGeometry()))
      << window->frameGeometry().width() << " x " << window->frameGeometry().height() << " on " << screen.width()
      << " x " << screen.height();
  keepScreenshot(*window, "fleet-window.png");

  // A place remembered from a screen twice as large comes back shrunk onto this one.
  window->setGeometry(QRect(screen.topLeft() + QPoint(screen.width() / 2, 40), screen.size() * 2));
  window->close();
  window = std::make_unique<FleetWindow>();
  window->show();
  EXPECT_TRUE(screen.contains(window->frameGeometry()));
  // Every control comes into view as Tab reaches it (on a screen narrower
  // than the rows need, they scroll sideways); the status line is always there.
  EXPECT_TRUE(screen.contains(onScreen(*control<QWidget>("statusLabel"))));
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (const char* reachable : {"findButton", "auditButton", "filterEdit", "stateTabs"}) {
    QWidget* w = control<QWidget>(reachable);
    w->previousInFocusChain()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w) << reachable;
    // The tabs may be wider than a narrow screen: the one the arrows move from is in view.
    QRect shown = onScreen(*w);
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      const QRect current = tabs->tabRect(tabs->currentIndex());
      shown = QRect(tabs->mapToGlobal(current.topLeft()), current.size());
    }
    EXPECT_TRUE(screen.contains(shown)) << reachable;
  }

  ApplyDialog apply(12, {}, window.get());
  UploadDialog upload(12,
                      QStringLiteral("a lost datagram sent again up to 15 times; the canary first: 10.0.0.1 "
                                     "(02-00-00-00-00-01); the others only if none of them fails."),
                      {}, window.get());
  Preview many;
  for (int i = 1; i <= 60; ++i)
    many.units.push_back({QString::number(i),
                          QStringLiteral("10.0.0.%1").arg(i),
                          QStringLiteral("02-00-00-00-00-%1").arg(i),
                          {{QStringLiteral("HOSTNAME"), QStringLiteral("unit"), QStringLiteral("hall-%1").arg(i)}},
                          {},
                          {}});
  PreviewDialog preview(many, window.get());
  // Records as long as real ones: every field must show whole.
  AuditListing records;
  for (int i = 1; i <= 40; ++i)
    records.lines << QStringLiteral(
                         "2026-12-17T22:46:%1.123Z\tveltra-fleet\toperator\t10.0.0.%1\t02-00-00-00-00-01\t"
                         "upload system\tfirmware-2026-12-final.bin (131072 bytes, sha256 0123456789ab)\t"
                         "failed: Abort! Retried 3 times, but Checksum Error.")
                         .arg(i, 2, 10, QLatin1Char('0'));
  AuditDialog audit(
      QStringLiteral("audit.jsonl"), [&](bool) { return records; }, window.get());
  const struct {
    QWidget* dialog;
    const char* picture;
    std::vector<const char*> buttons;  // what ends it must be within reach
  } dialogs[] = {
      {&apply, "fleet-apply-form.png", {"previewButton", "cancelButton"}},
      {&upload, nullptr, {"uploadButton", "cancelButton"}},
      {&preview, nullptr, {"writeButton", "cancelButton"}},
      {&audit, "fleet-audit-log.png", {"closeButton"}},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.dialog->windowTitle().toStdString());
    d.dialog->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen.contains(d.dialog->frameGeometry()));
    for (const char* button : d.buttons)
      EXPECT_TRUE(screen.contains(onScreen(*veltra_test::control<QWidget>(*d.dialog, button)))) << button;
    if (d.picture) keepScreenshot(*d.dialog, d.picture);
    d.dialog->hide();
  }

  // The audit log's columns are as wide as what they hold: nothing cut off at the right.
  auto* list = veltra_test::control<QTreeWidget>(audit, "auditList");
  ASSERT_EQ(list->topLevelItemCount(), 40);
  const QTreeWidgetItem* last = list->topLevelItem(39);
  for (int c = 0; c < list->columnCount(); ++c)
    EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(last->text(c))) << c;
}

}  // namespace
}  // namespace fleet_window_test
