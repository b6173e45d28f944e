// The table: rows keyed by MAC, batches from many threads, sorting, the
// filter, offline units, and selecting the units to retry.
#include <QThread>
#include <QTableView>
#include <atomic>
#include <thread>

#include "tests/fleet_window/window_fixture.h"

namespace fleet_window_test {
namespace {

using veltra::fleet_window::FleetModel;
using Kind = RowState::Kind;

TEST_F(FleetWindowTest, RowsAreKeyedByMacAndChangeInPlace) {
  FleetModel& model = window->model();
  UnitRow first = unitRow(QStringLiteral("02-00-00-00-00-01"), QStringLiteral("10.0.0.1"));
  // A key that appears twice in one batch is one row; its state survives new facts.
  model.apply({found(first), stateOf(first.key(), {Kind::Writing, 4, 13}),
               found(unitRow(QStringLiteral("02-00-00-00-00-02"), QStringLiteral("10.0.0.2")))});
  ASSERT_EQ(model.rowCount(), 2);

  first.unit.address = QStringLiteral("10.0.0.9");
  first.unit.settings[QStringLiteral("HOSTNAME")] = QStringLiteral("hall-1");
  model.apply({found(first)});
  ASSERT_EQ(model.rowCount(), 2);
  const int row = model.rowOf(first.key());
  EXPECT_EQ(model.unit(row).unit.address, QStringLiteral("10.0.0.9"));
  EXPECT_EQ(model.index(row, FleetModel::StateColumn).data().toString(), QStringLiteral("writing 4 of 13"));
  const int hostname = model.columnOf(*veltra::link::find_setting(veltra::link::Code::HOSTNAME));
  EXPECT_EQ(model.index(row, hostname).data().toString(), QStringLiteral("hall-1"));

  // What a unit holds is shown, never the mail password, and the MAC once.
  QStringList titles;
  for (int c = 0; c < model.columnCount(); ++c) titles << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_FALSE(titles.contains(QStringLiteral("MAIL_PASS")));
  EXPECT_EQ(titles.count(QStringLiteral("MAC")), 1);
  EXPECT_TRUE(titles.contains(QStringLiteral("Findings")));
  EXPECT_TRUE(titles.contains(QStringLiteral("Last seen")));
}

TEST_F(FleetWindowTest, AUnitListedByItsAddressMovesToItsMacRow) {
  FleetModel& model = window->model();
  UnitRow byAddress = unitRow(QStringLiteral("@10.0.0.1"), QStringLiteral("10.0.0.1"));
  byAddress.unit.mac.clear();
  UnitRow known = unitRow(QStringLiteral("02-00-00-00-00-02"), QStringLiteral("10.0.0.2"));
  model.apply({found(byAddress), found(known), found(unitRow(QStringLiteral("@10.0.0.2"), QStringLiteral("10.0.0.2")))});
  window->selectKeys({QStringLiteral("@10.0.0.1")});
  ASSERT_EQ(model.rowCount(), 3);

  // Its MAC read: renamed in place (the selection stays with it) ...
  RowUpdate first = found(unitRow(QStringLiteral("02-00-00-00-00-01"), QStringLiteral("10.0.0.1")));
  first.replaces = QStringLiteral("@10.0.0.1");
  // ... or merged into the row its MAC has already.
  RowUpdate second = found(known);
  second.replaces = QStringLiteral("@10.0.0.2");
  model.apply({first, second});
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.rowOf(QStringLiteral("@10.0.0.1")), -1);
  EXPECT_EQ(model.rowOf(QStringLiteral("@10.0.0.2")), -1);
  EXPECT_EQ(window->selectedKeys(), QStringList{QStringLiteral("02-00-00-00-00-01")});
  for (int row = 0; row < model.rowCount(); ++row) EXPECT_EQ(model.rowOf(model.unit(row).key()), row);

  // The same within one batch: a row added and replaced before the table saw it.
  UnitRow late = unitRow(QStringLiteral("@10.0.0.3"), QStringLiteral("10.0.0.3"));
  RowUpdate lateMac = found(unitRow(QStringLiteral("02-00-00-00-00-03"), QStringLiteral("10.0.0.3")));
  lateMac.replaces = late.key();
  model.apply({found(late), stateOf(late.key(), {Kind::Reading}), lateMac});
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.unit(model.rowOf(QStringLiteral("02-00-00-00-00-03"))).state.kind, Kind::Reading);
}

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
  };
  for (const auto& c : cases) EXPECT_EQ(veltra::fleet_window::stateText(c.state).toStdString(), c.shown);
}

TEST_F(FleetWindowTest, OfflineUnitsAreGreyedWithWhenTheyWereLastSeen) {
  UnitRow gone = unitRow(QStringLiteral("02-00-00-00-00-07"), QStringLiteral("10.0.0.7"));
  gone.unit.online = false;
  gone.unit.last_seen = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
  UnitRow here = unitRow(QStringLiteral("02-00-00-00-00-08"), QStringLiteral("10.0.0.8"));
  window->model().apply({found(gone), found(here)});
  FleetModel& model = window->model();
  const QModelIndex goneState = model.index(model.rowOf(gone.key()), FleetModel::StateColumn);
  EXPECT_EQ(goneState.data().toString(), QStringLiteral("offline"));
  EXPECT_TRUE(goneState.data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("offline, last seen 2026-03-0")));
  EXPECT_EQ(model.index(model.rowOf(gone.key()), model.lastSeenColumn()).data().toString(),
            gone.unit.last_seen.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
  for (int c = 0; c < model.columnCount(); ++c)
    EXPECT_EQ(model.index(model.rowOf(gone.key()), c).data(Qt::ForegroundRole).value<QBrush>().color(), grey) << c;
  EXPECT_FALSE(model.index(model.rowOf(here.key()), FleetModel::MacColumn).data(Qt::ForegroundRole).isValid());
}

TEST_F(FleetWindowTest, SortsAddressesByNumberAndFiltersOverEveryColumn) {
  window->model().apply({found(unitRow(QStringLiteral("02-00-00-00-00-0A"), QStringLiteral("10.0.0.10"), QStringLiteral("press"))),
                         found(unitRow(QStringLiteral("02-00-00-00-00-09"), QStringLiteral("10.0.0.9"), QStringLiteral("hall-9"))),
                         found(unitRow(QStringLiteral("02-00-00-00-00-64"), QStringLiteral("10.0.0.100"), QStringLiteral("hall-100")))});
  QTableView& table = window->table();
  table.sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  EXPECT_EQ(shown(0, FleetModel::AddressColumn), QStringLiteral("10.0.0.9"));
  EXPECT_EQ(shown(1, FleetModel::AddressColumn), QStringLiteral("10.0.0.10"));
  EXPECT_EQ(shown(2, FleetModel::AddressColumn), QStringLiteral("10.0.0.100"));
  table.sortByColumn(FleetModel::AddressColumn, Qt::DescendingOrder);
  EXPECT_EQ(shown(0, FleetModel::AddressColumn), QStringLiteral("10.0.0.100"));

  // The filter finds text in any column, in any case: here a host name.
  QTest::keyClicks(control<QLineEdit>("filterEdit"), QStringLiteral("HALL"));
  ASSERT_EQ(window->sortedView().rowCount(), 2);
  // and a MAC.
  control<QLineEdit>("filterEdit")->setText(QStringLiteral("00-0a"));
  ASSERT_EQ(window->sortedView().rowCount(), 1);
  EXPECT_EQ(shown(0, FleetModel::AddressColumn), QStringLiteral("10.0.0.10"));
  // A row that changes while sorted keeps its place in the order.
  table.sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  control<QLineEdit>("filterEdit")->clear();
  window->model().apply({found(unitRow(QStringLiteral("02-00-00-00-00-09"), QStringLiteral("10.0.0.200")))});
  EXPECT_EQ(shown(2, FleetModel::AddressColumn), QStringLiteral("10.0.0.200"));
}

TEST_F(FleetWindowTest, RowsAreSelectedManyAtOnceWithTheMouseAndTheKeyboard) {
  std::vector<RowUpdate> batch;
  for (int i = 1; i <= 6; ++i)
    batch.push_back(found(unitRow(QStringLiteral("02-00-00-00-00-0%1").arg(i), QStringLiteral("10.0.0.%1").arg(i))));
  window->model().apply(std::move(batch));
  QTableView& table = window->table();
  QWidget* cells = table.viewport();
  const auto rowAt = [&](int row) { return table.visualRect(window->sortedView().index(row, FleetModel::MacColumn)).center(); };
  const auto macs = [](std::initializer_list<int> rows) {
    QStringList out;
    for (int r : rows) out << QStringLiteral("02-00-00-00-00-0%1").arg(r);
    return out;
  };
  QTest::mouseClick(cells, Qt::LeftButton, {}, rowAt(0));
  QTest::mouseClick(cells, Qt::LeftButton, Qt::ShiftModifier, rowAt(2));
  QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, rowAt(4));
  EXPECT_EQ(window->selectedKeys(), macs({1, 2, 3, 5}));
  // From the keyboard: Shift and the arrows stretch the selection from the current row.
  table.setFocus();
  QTest::keyClick(&table, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(&table, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(&table, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(window->selectedKeys(), macs({1, 2, 3}));
  QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(window->selectedKeys().size(), 6);
}

TEST_F(FleetWindowTest, UpdatesFromWorkerThreadsReachTheTableInFewBatchesOnItsThread) {
  // Four workers report 250 units each, every unit four times, as a run does.
  constexpr int kWorkers = 4;
  constexpr int kUnits = 250;
  std::vector<std::thread> workers;
  std::atomic<int> posted{0};
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int u = 0; u < kUnits; ++u) {
        const QString mac = QStringLiteral("02-00-00-00-%1-%2").arg(w, 2, 16, QLatin1Char('0')).arg(u, 2, 16, QLatin1Char('0'));
        window->inbox().post(found(unitRow(mac, QStringLiteral("10.%1.0.%2").arg(w).arg(u))));
        window->inbox().post(stateOf(mac, {Kind::Reading}));
        window->inbox().post(stateOf(mac, {Kind::Writing, 13, 13}));
        window->inbox().post(stateOf(mac, {Kind::Done}));
        posted += 4;
      }
    });
  }
  for (auto& t : workers) t.join();
  ASSERT_EQ(posted.load(), kWorkers * kUnits * 4);
  // Nothing reaches the table but through the window's own event loop.
  EXPECT_EQ(window->model().rowCount(), 0);
  QTRY_COMPARE_WITH_TIMEOUT(window->model().rowCount(), kWorkers * kUnits, 5000);
  EXPECT_LE(window->inbox().batches(), 5);
  for (int row = 0; row < window->model().rowCount(); ++row)
    ASSERT_EQ(window->model().unit(row).state.kind, Kind::Done) << row;
}

TEST_F(FleetWindowTest, RetryFailedSelectsExactlyTheUnitsThatFailedOrWereNotReached) {
  const struct {
    const char* mac;
    Kind kind;
    bool retried;
  } rows[] = {
      {"02-00-00-00-00-01", Kind::Done, false},    {"02-00-00-00-00-02", Kind::Failed, true},
      {"02-00-00-00-00-03", Kind::Silent, true},   {"02-00-00-00-00-04", Kind::Stopped, true},
      {"02-00-00-00-00-05", Kind::Skipped, true},  {"02-00-00-00-00-06", Kind::Idle, false},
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
