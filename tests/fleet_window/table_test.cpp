// The table: rows keyed by MAC, batches from many threads, sorting, the
// filter, offline units, and selecting the units to retry.
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QTabBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "tests/fleet_window/window_fixture.h"

namespace fleet_window_test {
namespace {

using veltra::fleet_window::FleetModel;
using Kind = RowState::Kind;

// A batch of three updates names only two keys, because found(first) and stateOf(first.key())
// share the first MAC, so the table holds two rows. The second apply sends found(first) again with
// a new address and host name. The row count stays 2 and the "writing 4 of 13" state set earlier
// is still shown, so a found update changes the unit's facts without resetting its state.
TEST_F(FleetWindowTest, RowsAreKeyedByMacAndChangeInPlace) {
  FleetModel& model = window->model();
  UnitRow first = unitRow(QStringLiteral("02-00-00-00-00-01"), QStringLiteral("10.0.0.1"));
  // A key that appears twice in one batch is one row; its state survives new facts.
  model.apply({found(first), stateOf(first.key(), {Kind::Writing, 4, 13}),
               found(unitRow(QStringLiteral("02-00-00-00-00-02"), QStringLiteral("10.0.0.2")))});
  // Asserted rather than expected because every later check looks rows up by key and would read
  // the wrong rows if a duplicate had been added.
  ASSERT_EQ(model.rowCount(), 2);

  // The key stays the same while the address and HOSTNAME change, so the following apply must
  // update the existing row instead of adding a third.
  first.unit.address = QStringLiteral("10.0.0.9");
  first.unit.settings[QStringLiteral("HOSTNAME")] = QStringLiteral("hall-1");
  model.apply({found(first)});
  ASSERT_EQ(model.rowCount(), 2);
  const int row = model.rowOf(first.key());
  EXPECT_EQ(model.unit(row).unit.address, QStringLiteral("10.0.0.9"));
  EXPECT_EQ(model.index(row, FleetModel::StateColumn).data().toString(), QStringLiteral("writing 4 of 13"));
  // The HOSTNAME column is found through its setting descriptor rather than a fixed number, so
  // this check does not depend on where setting columns sit among the others.
  const int hostname = model.columnOf(*veltra::link::find_setting(veltra::link::Code::HOSTNAME));
  EXPECT_EQ(model.index(row, hostname).data().toString(), QStringLiteral("hall-1"));

  // What a unit holds is shown, never the mail password, and the MAC once.
  QStringList titles;
  // Collects every header title, so the checks below test which columns exist and ignore their
  // positions.
  for (int c = 0; c < model.columnCount(); ++c)
    titles << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_FALSE(titles.contains(QStringLiteral("MAIL_PASS")));
  // count, not contains: a second column titled MAC fails this check, while contains would pass
  // it.
  EXPECT_EQ(titles.count(QStringLiteral("MAC")), 1);
  EXPECT_TRUE(titles.contains(QStringLiteral("Findings")));
  EXPECT_TRUE(titles.contains(QStringLiteral("Last seen")));
}

TEST_F(FleetWindowTest, AUnitListedByItsAddressMovesToItsMacRow) {
  FleetModel& model = window->model();
  UnitRow byAddress = unitRow(QStringLiteral("@10.0.0.1"), QStringLiteral("10.0.0.1"));
  byAddress.unit.mac.clear();
  UnitRow known = unitRow(QStringLiteral("02-00-00-00-00-02"), QStringLiteral("10.0.0.2"));
  model.apply(
      {found(byAddress), found(known), found(unitRow(QStringLiteral("@10.0.0.2"), QStringLiteral("10.0.0.2")))});
  // Both address rows are selected first, so the test can check that the selection moves to the
  // new keys.
  window->selectKeys({QStringLiteral("@10.0.0.1"), QStringLiteral("@10.0.0.2")});
  ASSERT_EQ(model.rowCount(), 3);

  // Its MAC read: renamed in place ...
  RowUpdate first = found(unitRow(QStringLiteral("02-00-00-00-00-01"), QStringLiteral("10.0.0.1")));
  first.replaces = QStringLiteral("@10.0.0.1");
  // ... or merged into the row its MAC has already; the selection follows both.
  RowUpdate second = found(known);
  second.replaces = QStringLiteral("@10.0.0.2");
  model.apply({first, second});
  EXPECT_EQ(model.rowCount(), 2);
  // rowOf gives -1 for a key with no row, so both old address keys must be gone.
  EXPECT_EQ(model.rowOf(QStringLiteral("@10.0.0.1")), -1);
  EXPECT_EQ(model.rowOf(QStringLiteral("@10.0.0.2")), -1);
  EXPECT_EQ(window->selectedKeys(),
            (QStringList{QStringLiteral("02-00-00-00-00-01"), QStringLiteral("02-00-00-00-00-02")}));
  // Each row's key must lead back to that same row. This shows the key-to-row lookup was rebuilt
  // after the merge removed a row, and no entry still points at an old row number.
  for (int row = 0; row < model.rowCount(); ++row) EXPECT_EQ(model.rowOf(model.unit(row).key()), row);

  // The same within one batch: a row added and replaced before the table saw it.
  UnitRow late = unitRow(QStringLiteral("@10.0.0.3"), QStringLiteral("10.0.0.3"));
  // Within one batch the address row is added, given a state, and then replaced by its MAC key,
  // all before the table shows it. The count goes from 2 to 3, not 4.
  RowUpdate lateMac = found(unitRow(QStringLiteral("02-00-00-00-00-03"), QStringLiteral("10.0.0.3")));
  lateMac.replaces = late.key();
  model.apply({found(late), stateOf(late.key(), {Kind::Reading}), lateMac});
  EXPECT_EQ(model.rowCount(), 3);
  // The Reading state was set on the old address key and must carry over to the MAC row.
  EXPECT_EQ(model.unit(model.rowOf(QStringLiteral("02-00-00-00-00-03"))).state.kind, Kind::Reading);
}

// RowState is filled in order: kind, the two counts that read "N of M", a percent, then the
// reason. For example {Writing, 4, 13} shows "writing 4 of 13" and {Uploading, 0, 0, 40} shows
// "uploading 40 %". The cases fix the prefix rules: a reason that already starts with the state's
// word, such as "silent after…" or "not started: …", appears once, and any other reason gets
// "word: " in front.
TEST_F(FleetWindowTest, StatesReadAsTheOperatorFollowsARun) {
  const struct {
    RowState state;
    const char* shown;
  } cases[] = {
      {{Kind::Waiting}, "waiting"},
      {{Kind::Writing, 4, 13}, "writing 4 of 13"},
      {{Kind::Uploading, 0, 0, 40}, "uploading 40 %"},
      {{Kind::Silent, 0, 0, 0, QStringLiteral("silent after 4 of 13")}, "silent after 4 of 13"},
      {{Kind::Failed, 0, 0, 0, QStringLiteral("Abort! Retried 3 times, but Checksum Error.")},
       "failed: Abort! Retried 3 times, but Checksum Error."},
      {{Kind::Skipped, 0, 0, 0, QStringLiteral("a canary unit failed")}, "not started: a canary unit failed"},
      // The library's reason says the word itself: once is enough.
      {{Kind::Skipped, 0, 0, 0, QStringLiteral("not started: 1 of the first 1 unit (the canary) did not succeed")},
       "not started: 1 of the first 1 unit (the canary) did not succeed"},
      {{Kind::Stopped, 0, 0, 0, QStringLiteral("stopped before it started")}, "stopped before it started"},
      // Every state starts with its word, whatever the library's reason says.
      {{Kind::Silent, 0, 0, 0, QStringLiteral("Abort! No response from Client.")},
       "silent: Abort! No response from Client."},
      {{Kind::Previewed, 0, 0, 0, QStringLiteral("1 change would be written")}, "previewed: 1 change would be written"},
  };
  // Compared as std::string so that a mismatch prints both texts in the failure message.
  for (const auto& c : cases) EXPECT_EQ(veltra::fleet_window::stateText(c.state).toStdString(), c.shown);
}

// An offline unit with a last-seen time, set in UTC, sits beside an online unit, so the grey
// colour can be checked on one row and its absence on the other.
TEST_F(FleetWindowTest, OfflineUnitsAreGreyedWithWhenTheyWereLastSeen) {
  UnitRow gone = unitRow(QStringLiteral("02-00-00-00-00-07"), QStringLiteral("10.0.0.7"));
  gone.unit.online = false;
  gone.unit.last_seen = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
  UnitRow here = unitRow(QStringLiteral("02-00-00-00-00-08"), QStringLiteral("10.0.0.8"));
  window->model().apply({found(gone), found(here)});
  FleetModel& model = window->model();
  const QModelIndex goneState = model.index(model.rowOf(gone.key()), FleetModel::StateColumn);
  EXPECT_EQ(goneState.data().toString(), QStringLiteral("offline"));
  // The expected prefix ends before the last digit of the day, so a local time zone that moves the
  // time into a neighbouring day still matches.
  EXPECT_TRUE(goneState.data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("offline, last seen 2026-03-0")));
  // The column shows local time, so the expectation converts with toLocalTime and passes in any
  // zone.
  EXPECT_EQ(model.index(model.rowOf(gone.key()), model.lastSeenColumn()).data().toString(),
            gone.unit.last_seen.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  // Every column of the offline row, not only the state, must use the palette's disabled text
  // colour.
  const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
  for (int c = 0; c < model.columnCount(); ++c)
    EXPECT_EQ(model.index(model.rowOf(gone.key()), c).data(Qt::ForegroundRole).value<QBrush>().color(), grey) << c;
  // The online row returns no foreground at all, an invalid QVariant, so the view's default colour
  // applies.
  EXPECT_FALSE(model.index(model.rowOf(here.key()), FleetModel::MacColumn).data(Qt::ForegroundRole).isValid());
}

TEST_F(FleetWindowTest, SortsAddressesByNumberAndFiltersOverWhatDescribesTheUnit) {
  UnitRow press = unitRow(QStringLiteral("02-00-00-00-00-0A"), QStringLiteral("10.0.0.10"), QStringLiteral("press"));
  UnitRow hall = unitRow(QStringLiteral("02-00-00-00-00-09"), QStringLiteral("10.0.0.9"), QStringLiteral("hall-9"));
  // A finding on the other rows names this MAC: the filter must not take them for it.
  const QString shared = QStringLiteral("02-00-00-00-00-64 answers from 10.0.0.100 and 10.0.0.9");
  // The same finding is put on two rows. It names the third unit's MAC and both addresses, so a
  // filter that searched findings would match the wrong rows.
  hall.findings = {shared};
  press.findings = {shared};
  window->model().apply(
      {found(press), found(hall),
       found(unitRow(QStringLiteral("02-00-00-00-00-64"), QStringLiteral("10.0.0.100"), QStringLiteral("hall-100")))});
  QTableView& table = window->table();
  table.sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  EXPECT_EQ(shown(0, FleetModel::AddressColumn), QStringLiteral("10.0.0.9"));
  EXPECT_EQ(shown(1, FleetModel::AddressColumn), QStringLiteral("10.0.0.10"));
  EXPECT_EQ(shown(2, FleetModel::AddressColumn), QStringLiteral("10.0.0.100"));
  table.sortByColumn(FleetModel::AddressColumn, Qt::DescendingOrder);
  EXPECT_EQ(shown(0, FleetModel::AddressColumn), QStringLiteral("10.0.0.100"));

  // The expected lists run from high to low because the descending sort set just above still holds
  // while filtering.
  const struct {
    const char* typed;
    QStringList shows;  // addresses, in the order shown
  } cases[] = {
      {"HALL", {"10.0.0.100", "10.0.0.9"}},             // a host name, in any case
      {"00-0a", {"10.0.0.10"}},                         // a MAC
      {"00-64", {"10.0.0.100"}},                        // only the unit itself, not those its finding names
      {"answers from", {}},                             // the findings are not searched
      {"lo", {"10.0.0.100", "10.0.0.10", "10.0.0.9"}},  // the adapter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Rows are read straight after setText with no events processed, so the filter must apply at
    // once.
    control<QLineEdit>("filterEdit")->setText(QString::fromLatin1(c.typed));
    QStringList shownAddresses;
    // sortedView counts only the rows that pass the filter, so hidden units are left out of the
    // list.
    for (int row = 0; row < window->sortedView().rowCount(); ++row)
      shownAddresses << shown(row, FleetModel::AddressColumn);
    EXPECT_EQ(shownAddresses, c.shows);
  }
  // A row that changes while sorted keeps its place in the order.
  table.sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  control<QLineEdit>("filterEdit")->clear();
  window->model().apply({found(unitRow(QStringLiteral("02-00-00-00-00-09"), QStringLiteral("10.0.0.200")))});
  EXPECT_EQ(shown(2, FleetModel::AddressColumn), QStringLiteral("10.0.0.200"));
}

// The seven units give the expected captions. Uploading counts as Working, Skipped as Not started,
// and the Idle unit that is not online as Offline. No unit is Stopped.
TEST_F(FleetWindowTest, TheStateTabsCountEachStateAndShowItsUnitsAlone) {
  const struct {
    const char* mac;
    Kind kind;
    bool online;
    QString reason;
  } rows[] = {
      {"02-00-00-00-00-01", Kind::Done, true, {}},
      {"02-00-00-00-00-02", Kind::Done, true, {}},
      {"02-00-00-00-00-03", Kind::Failed, true, QStringLiteral("read back differs: HOSTNAME")},
      // The canary's raw upload text counts as silent and says so.
      {"02-00-00-00-00-04", Kind::Silent, true, QStringLiteral("Abort! No response from Client.")},
      {"02-00-00-00-00-05", Kind::Skipped, true, QStringLiteral("a canary unit failed")},
      {"02-00-00-00-00-06", Kind::Idle, false, {}},
      {"02-00-00-00-00-07", Kind::Uploading, true, {}},
  };
  std::vector<RowUpdate> batch;
  for (const auto& r : rows) {
    UnitRow row = unitRow(QString::fromLatin1(r.mac), QStringLiteral("10.0.0.") + QString::fromLatin1(r.mac).right(1));
    row.unit.online = r.online;
    batch.push_back(found(row));
    batch.push_back(stateOf(row.key(), {r.kind, 0, 0, 0, r.reason}));
  }
  window->model().apply(std::move(batch));
  QCoreApplication::processEvents();  // the counts follow the batch
  auto* tabs = control<QTabBar>("stateTabs");
  QStringList captions;
  for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
  EXPECT_EQ(captions, (QStringList{"All (7)", "Working (1)", "Done (2)", "Failed (1)", "Silent (1)", "Stopped (0)",
                                   "Not started (1)", "Offline (1)"}));
  // The units selected before stay selected while another state is shown, and show selected again after.
  window->selectKeys({QStringLiteral("02-00-00-00-00-01"), QStringLiteral("02-00-00-00-00-04")});
  // Reads the MAC column of every row the view shows, in view order.
  const auto shownMacs = [&] {
    QStringList macs;
    for (int row = 0; row < window->sortedView().rowCount(); ++row) macs << shown(row, FleetModel::MacColumn);
    return macs;
  };
  // Tab 4 is "Silent (1)" in the caption list above. Only unit 04 shows, and selectedKeys lists
  // only the selected units that are shown, although 01 is still selected.
  tabs->setCurrentIndex(4);
  EXPECT_EQ(shownMacs(), QStringList{"02-00-00-00-00-04"});
  EXPECT_EQ(shown(0, FleetModel::StateColumn), QStringLiteral("silent: Abort! No response from Client."));
  EXPECT_EQ(window->selectedKeys(), QStringList{"02-00-00-00-00-04"});
  // Tab 7 is Offline. Neither selected unit is offline, so no selected key is shown.
  tabs->setCurrentIndex(7);
  EXPECT_EQ(shownMacs(), QStringList{"02-00-00-00-00-06"});
  EXPECT_TRUE(window->selectedKeys().isEmpty());
  // The text filter finds a state by its word as the tabs name it.
  tabs->setCurrentIndex(0);
  // The filter matches the shown state text, which starts with "silent:", not the raw reason.
  control<QLineEdit>("filterEdit")->setText(QStringLiteral("silent"));
  EXPECT_EQ(shownMacs(), QStringList{"02-00-00-00-00-04"});
  control<QLineEdit>("filterEdit")->clear();
  // With the filter cleared, both earlier selections are reported again, so hiding rows did not
  // drop them. The sort by MAC puts them in the order the expectation lists.
  window->table().sortByColumn(FleetModel::MacColumn, Qt::AscendingOrder);
  EXPECT_EQ(window->selectedKeys(), (QStringList{"02-00-00-00-00-01", "02-00-00-00-00-04"}));

  // A unit that moves to another state leaves the tab that shows the old one, and the counts follow.
  tabs->setCurrentIndex(3);
  // With the Failed tab (3) shown, unit 03 becomes Done. It must leave that tab, and the counts
  // must move from Failed to Done once events have run.
  window->model().apply({stateOf(QStringLiteral("02-00-00-00-00-03"), {Kind::Done})});
  QCoreApplication::processEvents();
  EXPECT_TRUE(shownMacs().isEmpty());
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("Done (3)"));
  EXPECT_EQ(tabs->tabText(3), QStringLiteral("Failed (0)"));
}

// Presses a letter in the context menu that the next event opens.
void chooseInNextMenu(Qt::Key letter) {
  // The timer is queued before the event that opens the menu, so it fires while the menu is open.
  // It sends the letter to the active popup, and if no popup is open it reports a failure and
  // returns instead of pressing a key elsewhere.
  QTimer::singleShot(0, [letter] {
    QWidget* menu = QApplication::activePopupWidget();
    if (!menu) {
      ADD_FAILURE() << "no menu opened";
      return;
    }
    QTest::keyClick(menu, letter);
  });
}

TEST_F(FleetWindowTest, LongCellsReadWholeAndTheTableSortsAndFitsFromTheKeyboard) {
  UnitRow first = unitRow(QStringLiteral("02-00-00-00-00-01"), QStringLiteral("10.0.0.1"));
  first.findings = {
      QStringLiteral("02-00-00-00-00-01 and 02-00-00-00-00-02 are both configured with STATIC_IP 10.0.0.1"),
      QStringLiteral("02-00-00-00-00-01 answers from 10.0.0.1, outside the subnet of its GATEWAY 10.9.0.1")};
  const QString reason =
      QStringLiteral("read back differs: HOSTNAME, GATEWAY, NETMASK, STATIC_IP, NTP_SERVER, MAIL_SMTP");
  window->model().apply({found(first), stateOf(first.key(), {Kind::Failed, 0, 0, 0, reason}),
                         found(unitRow(QStringLiteral("02-00-00-00-00-02"), QStringLiteral("10.0.0.2")))});
  FleetModel& model = window->model();
  const int row = model.rowOf(first.key());
  // The tooltips wrap, a finding a paragraph, instead of running off the screen.
  const QString stateTip = model.index(row, FleetModel::StateColumn).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(Qt::mightBeRichText(stateTip)) << stateTip.toStdString();
  EXPECT_TRUE(stateTip.contains(reason)) << stateTip.toStdString();
  const QString findingsTip = model.index(row, model.findingsColumn()).data(Qt::ToolTipRole).toString();
  // Two findings give exactly two paragraphs, one <p> each.
  EXPECT_EQ(findingsTip.count(QStringLiteral("<p>")), 2) << findingsTip.toStdString();

  QTableView& table = window->table();
  table.sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  table.setFocus();
  // A keyboard context-menu event on the current cell, placed at the table's top-left corner. The
  // menu's choice is pressed by the letter queued just before the event is sent.
  const auto menuOn = [&](int viewRow, int column, Qt::Key letter) {
    table.setCurrentIndex(window->sortedView().index(viewRow, column));
    chooseInNextMenu(letter);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), table.mapToGlobal(QPoint()));
    QApplication::sendEvent(&table, &menu);
  };
  // The menu key on the MAC column: sort by it, descending.
  menuOn(0, FleetModel::MacColumn, Qt::Key_D);
  EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), FleetModel::MacColumn);
  EXPECT_EQ(table.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(shown(0, FleetModel::MacColumn), QStringLiteral("02-00-00-00-00-02"));
  // On the state column: wide enough for the whole reason.
  const int before = table.columnWidth(FleetModel::StateColumn);
  // After the descending MAC sort, view row 1 is the first unit, which holds the failed state. F
  // must widen the column to at least the width of the whole shown text.
  menuOn(1, FleetModel::StateColumn, Qt::Key_F);
  EXPECT_GT(table.columnWidth(FleetModel::StateColumn), before);
  EXPECT_GE(table.columnWidth(FleetModel::StateColumn),
            table.fontMetrics().horizontalAdvance(QStringLiteral("failed: ") + reason));

  // Return on a row says the whole unit, every column.
  table.setCurrentIndex(window->sortedView().index(1, FleetModel::AddressColumn));
  QTest::keyClick(&table, Qt::Key_Return);
  const auto boxes = veltra::ui::testing::takeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("State: failed: ") + reason)) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains(first.findings[1])) << boxes[0].text.toStdString();
}

TEST_F(FleetWindowTest, RowsAreSelectedManyAtOnceWithTheMouseAndTheKeyboard) {
  std::vector<RowUpdate> batch;
  for (int i = 1; i <= 6; ++i)
    batch.push_back(found(unitRow(QStringLiteral("02-00-00-00-00-0%1").arg(i), QStringLiteral("10.0.0.%1").arg(i))));
  window->model().apply(std::move(batch));
  QTableView& table = window->table();
  QWidget* cells = table.viewport();
  const auto rowAt = [&](int row) {
    return table.visualRect(window->sortedView().index(row, FleetModel::MacColumn)).center();
  };
  const auto macs = [](std::initializer_list<int> rows) {
    QStringList out;
    for (int r : rows) out << QStringLiteral("02-00-00-00-00-0%1").arg(r);
    return out;
  };
  // No sort is set here, and the expectations take view row r to be MAC r+1. A click on row 0 and
  // a Shift-click on row 2 select rows 0 to 2, and a Ctrl-click adds row 4, which gives MACs 1, 2,
  // 3 and 5.
  QTest::mouseClick(cells, Qt::LeftButton, {}, rowAt(0));
  QTest::mouseClick(cells, Qt::LeftButton, Qt::ShiftModifier, rowAt(2));
  QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, rowAt(4));
  EXPECT_EQ(window->selectedKeys(), macs({1, 2, 3, 5}));
  // From the keyboard: Shift and the arrows stretch the selection from the current row.
  table.setFocus();
  // Ctrl+Home moves to the first row and replaces the selection, so the mouse-made selection, row
  // 4 included, is gone before Shift+Down extends it to rows 0 to 2.
  QTest::keyClick(&table, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(&table, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(&table, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(window->selectedKeys(), macs({1, 2, 3}));
  QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(window->selectedKeys().size(), 6);
}

// Four workers post 250 units each, four updates per unit: 4 × 250 × 4 = 4000 posts for 1000 rows.
// Each MAC is built from the worker and unit numbers as two hex digits each, which is enough for
// unit 249 (f9). No more than five batches may reach the table, so the inbox must gather posts
// instead of applying them one by one.
TEST_F(FleetWindowTest, UpdatesFromWorkerThreadsReachTheTableInFewBatchesOnItsThread) {
  // Four workers report 250 units each, every unit four times, as a run does.
  constexpr int kWorkers = 4;
  constexpr int kUnits = 250;
  std::vector<std::thread> workers;
  // Atomic because all four threads add to it at once.
  std::atomic<int> posted{0};
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int u = 0; u < kUnits; ++u) {
        const QString mac =
            QStringLiteral("02-00-00-00-%1-%2").arg(w, 2, 16, QLatin1Char('0')).arg(u, 2, 16, QLatin1Char('0'));
        window->inbox().post(found(unitRow(mac, QStringLiteral("10.%1.0.%2").arg(w).arg(u))));
        window->inbox().post(stateOf(mac, {Kind::Reading}));
        window->inbox().post(stateOf(mac, {Kind::Writing, 13, 13}));
        window->inbox().post(stateOf(mac, {Kind::Done}));
        posted += 4;
      }
    });
  }
  // The main thread runs no events while it joins the workers, so no post can have reached the
  // model yet. That is why the count is still 0 below.
  for (auto& t : workers) t.join();
  ASSERT_EQ(posted.load(), kWorkers * kUnits * 4);
  // Nothing reaches the table but through the window's own event loop.
  EXPECT_EQ(window->model().rowCount(), 0);
  // QTRY_COMPARE processes events while it polls, for up to 5000 ms. This lets the queued batches
  // be applied.
  QTRY_COMPARE_WITH_TIMEOUT(window->model().rowCount(), kWorkers * kUnits, 5000);
  EXPECT_LE(window->inbox().batches(), 5);
  // Each worker posts a unit's updates in order, so every unit must end in Done, its last state.
  for (int row = 0; row < window->model().rowCount(); ++row)
    ASSERT_EQ(window->model().unit(row).state.kind, Kind::Done) << row;
}

// Only Failed, Silent, Stopped and Skipped units are retried. Done and Idle units are not.
TEST_F(FleetWindowTest, RetryFailedSelectsExactlyTheUnitsThatFailedOrWereNotReached) {
  const struct {
    const char* mac;
    Kind kind;
    bool retried;
  } rows[] = {
      {"02-00-00-00-00-01", Kind::Done, false},   {"02-00-00-00-00-02", Kind::Failed, true},
      {"02-00-00-00-00-03", Kind::Silent, true},  {"02-00-00-00-00-04", Kind::Stopped, true},
      {"02-00-00-00-00-05", Kind::Skipped, true}, {"02-00-00-00-00-06", Kind::Idle, false},
  };
  std::vector<RowUpdate> batch;
  QStringList expected;
  for (const auto& r : rows) {
    const QString mac = QString::fromLatin1(r.mac);
    batch.push_back(found(unitRow(mac, QStringLiteral("10.0.0.") + mac.right(1))));
    batch.push_back(stateOf(mac, {r.kind}));
    if (r.retried) expected << mac;
  }
  window->model().apply(std::move(batch));
  // A filter that hides one of them must not keep it out, nor a selection in.
  control<QLineEdit>("filterEdit")->setText(QStringLiteral("10.0.0.1"));
  window->table().selectAll();
  control<QPushButton>("retryButton")->click();
  EXPECT_EQ(window->selectedKeys(), expected);
  EXPECT_TRUE(control<QLineEdit>("filterEdit")->text().isEmpty());
}

}  // namespace
}  // namespace fleet_window_test
