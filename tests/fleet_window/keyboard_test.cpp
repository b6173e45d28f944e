// What an operator without a mouse, or with a screen reader, meets: names in
// the accessibility tree, one control per Alt letter, the extra keys, and
// the window's place and columns as they were left.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <QWindow>

#include "fleet_window/apply_dialog.h"
#include "fleet_window/audit_dialog.h"
#include "fleet_window/preview_dialog.h"
#include "fleet_window/upload_dialog.h"
#include "tests/fleet_window/window_fixture.h"

namespace fleet_window_test {
namespace {

using veltra::fleet_window::FleetModel;

bool needsName(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Grouping: return true;
    default: return false;
  }
}

// Every control a screen reader can land on, walked as it walks them: by the
// accessibility tree, not by the widget tree. Cells of a table or tree are
// named by their contents and are left out.
void collectUnnamed(QAccessibleInterface* node, const QString& path, QStringList& unnamed, int& named, int depth = 0) {
  ASSERT_LT(depth, 30);
  for (int i = 0; i < node->childCount(); ++i) {
    QAccessibleInterface* child = node->child(i);
    if (!child) continue;
    const QString name = child->text(QAccessible::Name);
    const QString here = path + QLatin1Char('/') + QString::number(child->role(), 16) + QLatin1Char(':') + name;
    if (needsName(child->role())) {
      if (name.trimmed().isEmpty())
        unnamed << here + QStringLiteral(" (") + (child->object() ? child->object()->objectName() : QString()) +
                       QLatin1Char(')');
      else ++named;
    }
    if (child->role() != QAccessible::Table && child->role() != QAccessible::Tree)
      collectUnnamed(child, here, unnamed, named, depth + 1);
  }
}

TEST_F(FleetWindowTest, EveryControlHasANameAScreenReaderCanSay) {
  veltra::fleet_window::ApplyDialog apply(3, {}, window.get());
  veltra::fleet_window::PreviewDialog preview({}, window.get());
  veltra::fleet_window::AuditDialog audit(QStringLiteral("audit.jsonl"), {}, window.get());
  veltra::fleet_window::UploadDialog upload(3, QStringLiteral("rules"), {}, window.get());
  const struct {
    QWidget* window;
    int controls;  // at least
  } windows[] = {{window.get(), 18}, {&apply, 33}, {&preview, 3}, {&audit, 4}, {&upload, 7}};
  for (const auto& w : windows) {
    w.window->show();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(w.window);
    ASSERT_NE(root, nullptr);
    QStringList unnamed;
    int named = 0;
    collectUnnamed(root, w.window->objectName(), unnamed, named);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(named, w.controls) << w.window->objectName().toStdString();
  }

  // The table says what each column holds, as a screen reader reads a cell.
  window->model().apply({found(unitRow(QStringLiteral("02-00-00-00-00-01"), QStringLiteral("10.0.0.1")))});
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&window->table());
  ASSERT_NE(table->tableInterface(), nullptr);
  EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Units"));
  EXPECT_EQ(table->tableInterface()->columnDescription(FleetModel::AddressColumn), QStringLiteral("Address"));
  QAccessibleInterface* cell = table->tableInterface()->cellAt(0, FleetModel::AddressColumn);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("10.0.0.1"));
}

TEST_F(FleetWindowTest, AScreenReaderReadsARunsSummaryOnTheStatusLine) {
  auto* status = control<QLabel>("statusLabel");
  window->model().apply({found(unitRow(QStringLiteral("02-00-00-00-00-01"), QStringLiteral("10.0.0.1")))});
  window->table().selectAll();
  veltra::ui::testing::presetNextFileAnswer({QDir::current().filePath(QStringLiteral("units.csv"))});
  control<QPushButton>("exportButton")->click();
  const QString summary = status->text();
  ASSERT_TRUE(summary.startsWith(QStringLiteral("Exported 1 unit (the selected) to "))) << summary.toStdString();

  // A status bar named by what it says, its text readable as text.
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(status);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->role(), QAccessible::StatusBar);
  EXPECT_EQ(line->text(QAccessible::Name), summary);
  EXPECT_EQ(line->text(QAccessible::Description), QStringLiteral("Status"));
  QAccessibleTextInterface* text = line->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()), summary);
  EXPECT_EQ(text->text(0, 8), QStringLiteral("Exported"));
}

// Alt and a letter must reach one control only: a second one with the same
// letter is never reached by it.
QStringList sharedMnemonics(QWidget& window) {
  QMap<QChar, QStringList> byLetter;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (w->window() != &window) continue;  // a dialog's letters are its own
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
    const qsizetype amp = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
    if (amp >= 0) byLetter[text.at(amp + 1).toLower()] << w->objectName();
  }
  QStringList shared;
  for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
    if (it.value().size() > 1) shared << QString(it.key()) + QStringLiteral(": ") + it.value().join(QLatin1Char(' '));
  return shared;
}

TEST_F(FleetWindowTest, EveryActionHasItsOwnKey) {
  veltra::fleet_window::ApplyDialog apply(1, {}, window.get());
  veltra::fleet_window::UploadDialog upload(1, QStringLiteral("rules"), {}, window.get());
  for (QWidget* w : std::initializer_list<QWidget*>{window.get(), &apply, &upload})
    EXPECT_TRUE(sharedMnemonics(*w).isEmpty()) << sharedMnemonics(*w).join(QLatin1Char('\n')).toStdString();
  // Every button of the window has a key.
  for (auto* button : window->findChildren<QPushButton*>()) {
    if (button->window() != window.get()) continue;
    EXPECT_FALSE(button->shortcut().isEmpty()) << button->objectName().toStdString();
  }

  // An Alt letter and the keys on top of them press their buttons; with
  // nothing to ask and nothing selected each says so, and nothing is sent.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  control<QCheckBox>("adaptersCheck")->setChecked(false);
  const auto answerTo = [&](QKeyCombination key) {
    QTest::keyClick(window.get(), key.key(), key.keyboardModifiers());
    QString said;
    (void)QTest::qWaitFor(
        [&] {
          const auto boxes = veltra::ui::testing::takeShownBoxes();
          if (!boxes.empty()) said = boxes.front().text;
          return !said.isEmpty();
        },
        2000);
    return said.toStdString();
  };
  EXPECT_EQ(answerTo(Qt::Key_F5), "Nothing to ask: tick \"Every adapter\", type a range or choose a host list.");
  EXPECT_EQ(answerTo(Qt::AltModifier | Qt::Key_R), "Select the units to read.");
  QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(control<QLineEdit>("filterEdit")->hasFocus());
}

TEST_F(FleetWindowTest, PlaceSizeAndColumnWidthsAreRemembered) {
  window->model().apply({found(unitRow(QStringLiteral("02-00-00-00-00-01"), QStringLiteral("10.0.0.1")))});
  // Smaller than designed but not below what the controls need: Windows'
  // fonts make that minimum wider than elsewhere.
  const QRect placed(QPoint(40, 30), window->minimumSizeHint().expandedTo(QSize(700, 420)) + QSize(17, 11));
  window->setGeometry(placed);
  QHeaderView* columns = window->table().horizontalHeader();
  columns->resizeSection(FleetModel::AddressColumn, 143);
  columns->resizeSection(FleetModel::MacColumn, 171);
  window->table().sortByColumn(FleetModel::MacColumn, Qt::DescendingOrder);
  window->close();
  window.reset();

  window = std::make_unique<FleetWindow>();
  window->show();
  EXPECT_EQ(window->geometry(), placed);
  columns = window->table().horizontalHeader();
  EXPECT_EQ(columns->sectionSize(FleetModel::AddressColumn), 143);
  EXPECT_EQ(columns->sectionSize(FleetModel::MacColumn), 171);
  EXPECT_EQ(columns->sortIndicatorSection(), FleetModel::MacColumn);
  EXPECT_EQ(columns->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(FleetWindowTest, AStoredPlaceThatCannotBeReadLeavesTheDesignedOne) {
  const QSize designed = window->size();
  window.reset();
  QSettings s(QStringLiteral("Ostrel"), QStringLiteral("MIRELL"));
  s.setValue(QStringLiteral("Fleet/Geometry"), QByteArray("not a geometry"));
  s.setValue(QStringLiteral("Fleet/Columns"), QByteArray(7, '\x01'));
  s.sync();
  window = std::make_unique<FleetWindow>();
  window->show();
  EXPECT_EQ(window->size(), designed);
  EXPECT_GT(window->table().horizontalHeader()->sectionSize(FleetModel::StateColumn), 100);
}

}  // namespace
}  // namespace fleet_window_test
