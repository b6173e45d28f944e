// The apply form and the preview: what the operator types becomes values
// within the settings table's limits, and a preview says exactly what would
// be written before anything is.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "fleet_window/apply_dialog.h"
#include "fleet_window/preview_dialog.h"
#include "tests/fleet_window/window_fixture.h"
#include "ui/ipv4_edit.h"

namespace fleet_window_test {
namespace {

using veltra::fleet_window::ApplyDialog;
using veltra::fleet_window::ApplyInput;
using veltra::fleet_window::Preview;
using veltra::fleet_window::PreviewDialog;
using Check = veltra::Result<void, QString>;

// Shorthand for veltra_test::control, looking a child widget up by object name.
template <class T>
T* in(QWidget& dialog, const char* name) {
  return veltra_test::control<T>(dialog, name);
}

// Turns each value into "KEY=text" in the order of input.values, reading the setting's key bytes
// as Latin-1.
QStringList typed(const ApplyInput& input) {
  QStringList out;
  for (const auto& [setting, text] : input.values)
    out << QString::fromLatin1(setting->key.data(), static_cast<qsizetype>(setting->key.size())) + QLatin1Char('=') +
               text;
  return out;
}

TEST_F(FleetWindowTest, TheApplyFormTakesTickedValuesAsTyped) {
  std::vector<ApplyInput> checked;
  // The callback is the check the form calls on Preview; an empty Check lets the form accept, and
  // every input it is given is kept for the assertions.
  ApplyDialog form(
      2,
      [&](const ApplyInput& in) {
        checked.push_back(in);
        return Check();
      },
      window.get());
  form.show();

  // A field opens for typing only when its setting is ticked.
  auto* hostname = in<QLineEdit>(form, "hostnameField");
  EXPECT_FALSE(hostname->isEnabled());
  in<QCheckBox>(form, "hostnameChange")->click();
  ASSERT_TRUE(hostname->isEnabled());
  // Nothing typed is cut or dropped: the check judges it, with veltra's words.
  QTest::keyClicks(hostname, QStringLiteral("verylonghostname123"));
  EXPECT_EQ(hostname->text(), QStringLiteral("verylonghostname123"));
  // The tooltip gives the limit, while the text stays as typed.
  EXPECT_EQ(hostname->toolTip(), QStringLiteral("At most 12 characters"));
  in<QCheckBox>(form, "gatewayChange")->click();
  auto* gateway = in<veltra::ui::Ipv4Edit>(form, "gatewayField");
  gateway->clear();
  QTest::keyClicks(gateway, QStringLiteral("300.1.1.1"));
  EXPECT_EQ(gateway->text(), QStringLiteral("300.1.1.1"));
  EXPECT_EQ(in<QLineEdit>(form, "mailPassField")->echoMode(), QLineEdit::Password);

  // Ticking DHCP without touching its field takes the field's current value, off.
  in<QCheckBox>(form, "dhcpChange")->click();  // off, as the field stands
  in<QCheckBox>(form, "staticIpChange")->click();
  in<veltra::ui::Ipv4Edit>(form, "staticIpField")->setText(QStringLiteral(" 10.0.1.20 "));
  in<QCheckBox>(form, "successiveCheck")->click();
  in<QCheckBox>(form, "macChange")->click();
  QTest::keyClicks(in<QLineEdit>(form, "macField"), QStringLiteral("02-aa-bb-cc-dd-ee"));

  in<QPushButton>(form, "previewButton")->click();
  ASSERT_EQ(checked.size(), 1u);
  // The check passed, so Preview accepts and closes the form.
  EXPECT_EQ(form.result(), QDialog::Accepted);
  const ApplyInput& input = checked.front();
  EXPECT_EQ(input.source, ApplyInput::Source::Values);
  // In write order, as the unit gets them; blanks around an address are no part of it.
  EXPECT_EQ(typed(input), (QStringList{"DHCP=off", "HOSTNAME=verylonghostname123", "MAC=02-aa-bb-cc-dd-ee",
                                       "GATEWAY=300.1.1.1", "STATIC_IP=10.0.1.20"}));
  EXPECT_TRUE(input.successiveAddresses);
}

TEST_F(FleetWindowTest, TheApplyFormSaysWhatIsMissingAndStaysOpen) {
  QString refusal;
  int asked = 0;
  ApplyDialog form(
      1,
      [&](const ApplyInput&) {
        ++asked;
        // An empty refusal passes; otherwise the check fails with the refusal as its message.
        return refusal.isEmpty() ? Check() : Check(veltra::fail(refusal));
      },
      window.get());
  form.show();
  // Cases run in order on one form, each building on the last: nothing ticked, then the plan mode
  // without a file, then a named file that the check refuses.
  const struct {
    std::function<void()> arrange;
    const char* message;
  } cases[] = {
      {[] {}, "Tick the settings to change and type their new values."},
      {[&] { in<QRadioButton>(form, "planRadio")->click(); }, "Choose the CSV plan to apply."},
      // What the window's own check refuses (a file's faults) is shown as it says it.
      {[&] {
         in<QLineEdit>(form, "planEdit")->setText(QStringLiteral("plan.csv"));
         refusal = QStringLiteral("plan.csv: line 3: HOSTNAME: at most 12 characters");
       },
       "plan.csv: line 3: HOSTNAME: at most 12 characters"},
  };
  for (const auto& c : cases) {
    c.arrange();
    in<QPushButton>(form, "previewButton")->click();
    // Each case must show exactly one message box, and the form stays open after it.
    const auto boxes = veltra::ui::testing::takeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.message;
    EXPECT_EQ(boxes.front().text.toStdString(), c.message);
    EXPECT_TRUE(form.isVisible()) << c.message;
  }
  // The first two cases are refused by the form itself, so only the third reaches the check.
  EXPECT_EQ(asked, 1);  // only what the form itself could not refuse went on

  // A plan chosen through the file dialog.
  veltra::ui::testing::presetNextFileAnswer({QStringLiteral("/data/rollout.csv")});
  in<QPushButton>(form, "planButton")->click();
  EXPECT_EQ(in<QLineEdit>(form, "planEdit")->text(), QStringLiteral("/data/rollout.csv"));
  EXPECT_EQ(veltra::ui::testing::takeFileRequests().front().filter, QStringLiteral("CSV plan (*.csv)"));
}

TEST_F(FleetWindowTest, ThePreviewListsEveryChangeAndOffersWriteOnlyWhenSomethingCanBeWritten) {
  Preview preview;
  // Going by the texts expected below: a and b have changes, b keeps three identity settings, c
  // has nothing to change, and d has a reason it cannot be written.
  preview.units = {
      {"a", "10.0.0.1", "02-00-00-00-00-01", {{"HOSTNAME", "old", "new"}, {"DHCP", "on", "off"}}, {}, {}},
      {"b", "10.0.0.2", "02-00-00-00-00-02", {{"DHCP", "on", "off"}}, {"MAC", "STATIC_IP", "HOSTNAME"}, {}},
      {"c", "10.0.0.3", "02-00-00-00-00-03", {}, {}, {}},
      {"d", "10.0.0.4", "", {}, {}, "no response"},
  };
  {
    PreviewDialog dialog(preview, window.get());
    // a and b would change (2 of 4), d cannot be written, and only b keeps its own identity.
    EXPECT_EQ(in<QLabel>(dialog, "summaryLabel")->text(),
              QStringLiteral("2 of 4 units would change, 1 cannot be written, 1 keeps its own identity."));
    auto* tree = in<QTreeWidget>(dialog, "previewTree");
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("HOSTNAME"));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(1), QStringLiteral("old"));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(2), QStringLiteral("new"));
    EXPECT_EQ(tree->topLevelItem(1)->text(1), QStringLiteral("1 change; keeps its own MAC, STATIC_IP, HOSTNAME"));
    EXPECT_EQ(tree->topLevelItem(2)->text(1), QStringLiteral("no change, not written"));
    EXPECT_EQ(tree->topLevelItem(3)->text(1), QStringLiteral("not written: no response"));
    auto* write = in<QPushButton>(dialog, "writeButton");
    EXPECT_TRUE(write->isEnabled());
    // The button counts only the units with changes, a and b.
    EXPECT_EQ(write->text(), QStringLiteral("&Write to 2 units"));
    // Enter cancels: writing takes a deliberate press.
    EXPECT_TRUE(in<QPushButton>(dialog, "cancelButton")->isDefault());
  }
  // Any refusal disables Write, even with units to change, and the summary shows the refusal in
  // place of the counts.
  preview.refusals = {QStringLiteral("10.0.1.21 is held by 02-00-00-00-00-09")};
  PreviewDialog refused(preview, window.get());
  EXPECT_FALSE(in<QPushButton>(refused, "writeButton")->isEnabled());
  EXPECT_EQ(in<QLabel>(refused, "summaryLabel")->text(),
            QStringLiteral("Nothing can be written: 10.0.1.21 is held by 02-00-00-00-00-09"));
}

}  // namespace
}  // namespace fleet_window_test
