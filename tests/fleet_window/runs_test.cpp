// The window's runs against simulated units: find, read, apply with its
// preview, stop, retry and export, as an operator drives them.
#include <QCheckBox>
#include <QRadioButton>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "fleet/input/csv.h"
#include "fleet/input/input_file.h"
#include "fleet_window/input_path.h"
#include "tests/cli/cli_harness.h"
#include "tests/fleet_window/units_fixture.h"

namespace fleet_window_test {
namespace {

using veltra::link::Code;

TEST_F(UnitsTest, FindShowsEachUnitByItsMacAndARememberedOneThatIsGoneAsOffline) {
  startUnits(130, 3);
  // Two units configured with one STATIC_IP: a finding on both rows.
  auto settings = units[2]->settings();
  // units[2] answers on .3, but its STATIC_IP is set to .2, the address units[1] answers on, so
  // both of those rows get a finding.
  settings.static_ip = {127, 0, 130, 2};
  units[2]->set_settings(settings);

  findOn(QStringLiteral("127.0.130.1-127.0.130.5"));
  ASSERT_EQ(window->model().rowCount(), 3) << status().toStdString();
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QString key = macOf(i);
    // Unit i answers on address(130, i + 1); for example, i = 0 gives 127.0.130.1.
    EXPECT_EQ(cell(key, FleetModel::AddressColumn), address(130, static_cast<int>(i) + 1));
    EXPECT_EQ(cell(key, FleetModel::StateColumn), QStringLiteral("done"));
    EXPECT_EQ(setting(key, Code::HOSTNAME), QStringLiteral("unit-%1").arg(i + 1));
  }
  // The finding on the second unit's row names the address it shares, and the first unit, with no
  // clash, has none.
  EXPECT_TRUE(cell(macOf(1), window->model().findingsColumn()).contains(QStringLiteral("127.0.130.2")));
  EXPECT_FALSE(cell(macOf(2), window->model().findingsColumn()).isEmpty());
  EXPECT_TRUE(cell(macOf(0), window->model().findingsColumn()).isEmpty());
  EXPECT_TRUE(status().startsWith(QStringLiteral("3 units answered, 3 read in full"))) << status().toStdString();

  // The third unit goes away; the next find shows it offline, greyed, with when it was last seen.
  const QString gone = macOf(2);
  // Read before the unit stops, so the check after the next find shows that an offline row keeps
  // the time of its last answer, not the time of that find.
  const QString lastSeen = cell(gone, window->model().lastSeenColumn());
  stopUnit(2);
  findOn(QStringLiteral("127.0.130.1-127.0.130.5"));
  ASSERT_EQ(window->model().rowCount(), 3);
  EXPECT_EQ(cell(gone, FleetModel::StateColumn), QStringLiteral("offline"));
  EXPECT_EQ(cell(gone, window->model().lastSeenColumn()), lastSeen);
  EXPECT_FALSE(window->model().unit(window->model().rowOf(gone)).unit.online);
  // A valid foreground on column 0 means the model gives the offline row a colour of its own; only
  // that column is checked.
  EXPECT_TRUE(window->model().index(window->model().rowOf(gone), 0).data(Qt::ForegroundRole).isValid());
  EXPECT_TRUE(status().contains(QStringLiteral("1 gone"))) << status().toStdString();
  keepScreenshot(*window, "fleet-window-offline.png");

  // A new window, as on the next day, finds the same from the remembered inventory.
  window = std::make_unique<FleetWindow>();
  window->show();
  // With "Every adapter" unticked, only .1 and .2 are asked. The third unit is outside that range,
  // so its row and its offline state can only come from the remembered inventory.
  control<QCheckBox>("adaptersCheck")->setChecked(false);
  findOn(QStringLiteral("127.0.130.1-127.0.130.2"));
  EXPECT_EQ(window->model().rowCount(), 3);
  EXPECT_EQ(cell(gone, FleetModel::StateColumn), QStringLiteral("offline"));
}

TEST_F(UnitsTest, ReadShowsWhatTheSelectedUnitsHoldNow) {
  startUnits(131, 3);
  findOn(QStringLiteral("127.0.131.0/29"));
  ASSERT_EQ(window->model().rowCount(), 3);
  // Every unit is renamed after the find, so a row that was read shows "renamed" and a row that
  // was not read keeps the name the find saw.
  for (auto& unit : units) {
    auto s = unit->settings();
    s.hostname = "renamed";
    unit->set_settings(s);
  }
  window->selectKeys({macOf(0), macOf(2)});
  runAndWait("readButton");
  EXPECT_EQ(setting(macOf(0), Code::HOSTNAME), QStringLiteral("renamed"));
  EXPECT_EQ(setting(macOf(2), Code::HOSTNAME), QStringLiteral("renamed"));
  EXPECT_EQ(setting(macOf(1), Code::HOSTNAME), QStringLiteral("unit-2"));  // not selected, not read
  // The find left this row "done"; after a read that skipped it, its state is empty.
  EXPECT_EQ(cell(macOf(1), FleetModel::StateColumn), QString());
  // The count covers only the selected units, so it is 2 of 2, not 2 of 3.
  EXPECT_EQ(status(), QStringLiteral("2 of 2 units read"));
}

TEST_F(UnitsTest, ARangeOrHostListThatCannotBeTakenIsRefusedBeforeAnythingIsSent) {
  startUnits(139, 1);
  const QString gone = dataFile("no-such-list.txt");
  const QString badHost = writeFile("bad-host.txt", "127.0.139.1\n127.0.139.01\n");
  const QString empty = writeFile("empty.txt", "# nothing yet\n");
  // Each case holds the ranges text, a host list path and a fragment the single box must contain.
  // For example, .300 is over 255, a /8 is wider than the /16 the window takes, and the box names
  // the second line of bad-host.txt.
  const struct {
    const char* ranges;
    QString hostList;
    const char* says;
  } cases[] = {
      {"127.0.139.300", {}, "Ranges: "}, {"10.0.0.0/8", {}, "more than a /16"}, {"", gone, "no-such-list.txt"},
      {"", badHost, "127.0.139.01"},     {"", empty, "names no host"},          {"", {}, "Nothing to ask"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    control<QLineEdit>("rangesEdit")->setText(QString::fromLatin1(c.ranges));
    control<QLineEdit>("hostListEdit")->setText(c.hostList);
    control<QPushButton>("findButton")->click();
    // Not busy straight after the click: each case is refused before any run starts.
    EXPECT_FALSE(window->session().busy());
    const auto boxes = veltra::ui::testing::takeShownBoxes();
    // takeShownBoxes takes the boxes shown so far, so each case counts only its own.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QString::fromLatin1(c.says))) << boxes[0].text.toStdString();
  }
  // Across all six cases, the unit has received nothing and the table has stayed empty.
  EXPECT_EQ(units[0]->received().size(), 0u);
  EXPECT_EQ(window->model().rowCount(), 0);
}

TEST_F(UnitsTest, APlanWithAFaultIsRefusedWithVeltrasWordsAndNothingIsSent) {
  startUnits(140, 2);
  findOn(QStringLiteral("127.0.140.1-127.0.140.2"));
  // Cleared after the find, so the last check counts only what the refused apply would have sent.
  for (auto& unit : units) unit->clear_received();
  // The second row names a unit the first one names already.
  const QString plan = writeFile("plan.csv", "host,HOSTNAME\n127.0.140.1,hall-1\n127.0.140.1,hall-2\n");
  // Typed as an operator types it on this platform: veltra names a file as
  // typed, the window with the platform's separators.
  const auto tool =
      veltra::cli::harness::veltra({"import", "--csv", QDir::toNativeSeparators(plan).toStdString(), "--dry-run"});
  // veltra must refuse the same plan; its stderr is the wording the window is held to.
  ASSERT_NE(tool.code, 0);

  control<QPushButton>("applyButton")->click();
  auto* form = window->findChild<veltra::fleet_window::ApplyDialog*>();
  ASSERT_NE(form, nullptr);
  veltra_test::control<QRadioButton>(*form, "planRadio")->click();
  veltra_test::control<QLineEdit>(*form, "planEdit")->setText(plan);
  veltra_test::control<QPushButton>(*form, "previewButton")->click();
  const auto boxes = veltra::ui::testing::takeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].text.isEmpty());
  // The box's text must appear inside veltra's stderr, so the window passes on the tool's own
  // message.
  EXPECT_NE(tool.err.find(boxes[0].text.toStdString()), std::string::npos)
      << "window: " << boxes[0].text.toStdString() << "\nveltra: " << tool.err;
  // The form stays open with its fields, so the plan can be corrected and previewed again.
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(window->session().busy());
  for (auto& unit : units) EXPECT_EQ(unit->received().size(), 0u);
}

// Gives an empty vector when the file cannot be read or parsed, so a failed export shows up as a
// wrong row count.
std::vector<veltra::fleet::CsvRow> csvFile(const QString& path) {
  const auto text = veltra::fleet::read_input_file(veltra::fleet_window::inputPath(path), veltra::fleet::kCsvPlan);
  if (!text) return {};
  auto rows = veltra::fleet::parse_csv(*text);
  return rows ? *rows : std::vector<veltra::fleet::CsvRow>{};
}

TEST_F(UnitsTest, ExportWritesTheSelectedRowsOrAllInTheColumnsOfVeltraInventory) {
  startUnits(173, 3);
  findOn(QStringLiteral("127.0.173.1-127.0.173.3"));
  ASSERT_EQ(window->model().rowCount(), 3);
  // The same units as veltra inventory writes them.
  const QString fromTool = dataFile("tool.csv");
  const auto tool =
      veltra::cli::harness::veltra({"inventory", "--range", "127.0.173.1-127.0.173.3", "-o", fromTool.toStdString()});
  ASSERT_EQ(tool.code, 0) << tool.err;
  const auto expected = csvFile(fromTool);
  // A header row and three units.
  ASSERT_EQ(expected.size(), 4u);

  const QString selected = dataFile("selected.csv");
  window->selectKeys({macOf(0), macOf(2)});
  veltra::ui::testing::presetNextFileAnswer({selected});
  control<QPushButton>("exportButton")->click();
  EXPECT_EQ(status(), QStringLiteral("Exported 2 units (the selected) to ") + QDir::toNativeSeparators(selected));
  auto rows = csvFile(selected);
  // The header and the two selected units.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], expected[0]);
  std::map<std::string, veltra::fleet::CsvRow> toolRows;
  // Rows are keyed by their first column, the MAC, which is also what the export's rows are
  // matched on.
  for (std::size_t i = 1; i < expected.size(); ++i) toolRows[expected[i][0]] = expected[i];
  for (std::size_t i : {0u, 2u}) {
    SCOPED_TRACE(i);
    const auto row =
        std::find_if(rows.begin() + 1, rows.end(), [&](const auto& r) { return r[0] == macOf(i).toStdString(); });
    ASSERT_NE(row, rows.end());
    // When it was seen and what changed since the run before differ; the rest is the same.
    for (const char* column : {"last_seen", "change"}) {
      // The column's place in the export's header. The tool's value is copied into the export's
      // row at that place, so only these two columns are allowed to differ.
      const auto at = std::find(rows[0].begin(), rows[0].end(), column) - rows[0].begin();
      (*row)[static_cast<std::size_t>(at)] = toolRows[row->front()][static_cast<std::size_t>(at)];
    }
    EXPECT_EQ(*row, toolRows[row->front()]);
  }

  // Nothing selected: every row, here as JSON.
  window->table().clearSelection();
  const QString all = dataFile("all.json");
  veltra::ui::testing::presetNextFileAnswer({all});
  control<QPushButton>("exportButton")->click();
  QFile json(all);
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  // Every row is written as one entry of the "units" array.
  EXPECT_EQ(QJsonDocument::fromJson(json.readAll()).object().value(QStringLiteral("units")).toArray().size(), 3);
  EXPECT_EQ(status(), QStringLiteral("Exported 3 units (all) to ") + QDir::toNativeSeparators(all));

  // Nothing selected while a filter shows one row: that row, and the status line says so.
  control<QLineEdit>("filterEdit")->setText(macOf(1));
  const QString shownOnly = dataFile("shown.csv");
  veltra::ui::testing::presetNextFileAnswer({shownOnly});
  control<QPushButton>("exportButton")->click();
  EXPECT_EQ(status(), QStringLiteral("Exported 1 unit (those shown) to ") + QDir::toNativeSeparators(shownOnly));
  rows = csvFile(shownOnly);
  // The header and the one row the filter shows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], macOf(1).toStdString());
  control<QLineEdit>("filterEdit")->clear();

  // A folder where the file would go is refused and left as it is.
  const QString folder = dataFile("taken.csv");
  // A directory takes the name the export is given.
  ASSERT_TRUE(QDir().mkpath(folder));
  veltra::ui::testing::presetNextFileAnswer({folder});
  control<QPushButton>("exportButton")->click();
  const auto boxes = veltra::ui::testing::takeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("taken.csv"))) << boxes[0].text.toStdString();
  // The directory is still there, not replaced by a file.
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

}  // namespace
}  // namespace fleet_window_test
