// The two upload groups of the settings dialog, driven through their
// controls against a simulated unit, offscreen.
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include "link/core/block_transfer.h"
#include "tests/settings/upload_fixture.h"
#include "tests/support/test_platform.h"
#include "tests/support/wait.h"

using namespace veltra;

namespace settings_test {
namespace {

bool hasTag(const Bytes& d, std::string_view tag) {
  // The size check comes first so std::equal never reads past the end of a datagram shorter than
  // the tag.
  return d.size() >= tag.size() && std::equal(tag.begin(), tag.end(), d.begin());
}

class UploadGroupTest : public UploadDialogTest {
 protected:
  static std::vector<Bytes> received(const sim::SimUnit& unit, const char* tag) {
    std::vector<Bytes> out;
    for (const auto& d : unit.received())
      if (hasTag(d.bytes, tag)) out.push_back(d.bytes);
    return out;
  }

  // Once the group is back at rest: no send button, empty edit, hidden bar at 0.
  void expectIdle(const char* send, const char* edit, const char* bar, const char* open) {
    // The send button and the bar are checked with isVisible, so they must be hidden again after
    // an upload or a failed attempt.
    EXPECT_FALSE(control<QPushButton>(*dialog, send)->isVisible());
    EXPECT_TRUE(control<QLineEdit>(*dialog, edit)->text().isEmpty());
    EXPECT_FALSE(control<QProgressBar>(*dialog, bar)->isVisible());
    EXPECT_EQ(control<QProgressBar>(*dialog, bar)->value(), 0);
    EXPECT_TRUE(control<QPushButton>(*dialog, open)->isEnabled());
  }
};

TEST_F(UploadGroupTest, SystemUploadSendsTheFileLocksTheDialogAndClosesIt) {
  sim::SimUnit& unit = units.start(net.at(20));
  useClient(net.at(120), 1000);
  showAndLoad(net.text(20));

  // 40 runs of 256 bytes plus 5 make a file whose last part is short; the pattern changes with
  // i/256 so that runs differ from one another.
  const Bytes file = patternBytes(40 * 256 + 5, 1);
  choose("openSystemFileButton", writeFile(QStringLiteral("system.bin"), file));
  // The picker is preset by the test, which records the filter and suffix it was opened with.
  const auto requests = ui::testing::takeFileRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].filter, QStringLiteral("BIN Systemdata (*.bin)"));
  EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("bin"));
  EXPECT_TRUE(control<QPushButton>(*dialog, "sendSystemFileButton")->isVisible());
  EXPECT_TRUE(control<QProgressBar>(*dialog, "systemProgress")->isVisible());

  // The system upload handles window messages before every block: note what
  // a click would reach while it runs.
  QStringList enabledDuringUpload;
  int barDuringUpload = -1;
  // A zero timer fires only when window messages are handled. The click blocks until the upload
  // ends, and the upload handles those messages before each block, so this lambda runs mid-upload.
  QTimer::singleShot(0, dialog, [&] {
    for (const char* name : {"reloadButton", "openSystemFileButton", "setTargetButton", "cancelButton",
                             "openWebFileButton", "sendWebFileButton", "makeWsfButton"})
      if (control<QPushButton>(*dialog, name)->isEnabled()) enabledDuringUpload << QString::fromLatin1(name);
    barDuringUpload = control<QProgressBar>(*dialog, "systemProgress")->value();
  });
  control<QPushButton>(*dialog, "sendSystemFileButton")->click();

  // A button listed here could have been clicked while the upload was running.
  EXPECT_TRUE(enabledDuringUpload.isEmpty()) << enabledDuringUpload.join(QLatin1Char(' ')).toStdString();
  // Still -1 would mean the lambda never ran during the upload.
  EXPECT_GE(barDuringUpload, 0);
  EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("File successfully transmited.")});
  ASSERT_EQ(unit.files().size(), 1u);
  EXPECT_TRUE(unit.files()[0].system);
  EXPECT_TRUE(unit.files()[0].bytes == file);
  EXPECT_TRUE(unit.files()[0].whole_sum_ok);
  // 40 is the block number carried by the last acknowledgement the upload read.
  EXPECT_EQ(dialog->ackedBlock(), 40);  // the upload read every acknowledgement
  expectIdle("sendSystemFileButton", "systemFileEdit", "systemProgress", "openSystemFileButton");
  EXPECT_TRUE(control<QPushButton>(*dialog, "setTargetButton")->isEnabled());
  // Closed 50 ms later, by closeTimer.
  EXPECT_TRUE(dialog->isVisible());
  // The dialog closes only when closeTimer fires, after the success box.
  EXPECT_TRUE(tests::wait_until([&] { return !dialog->isVisible(); }));
  EXPECT_FALSE(control<QTimer>(*dialog, "closeTimer")->isActive());
}

TEST_F(UploadGroupTest, WebUploadOutcomesAreShownAndTheDialogStaysOpen) {
  sim::SimUnit& unit = units.start(net.at(21));
  useClient(net.at(121), 200);
  showAndLoad(net.text(21));

  sim::Faults fourMisses;
  // Four wrong acknowledgements in a row are more than the three retries, so the upload aborts.
  fourMisses.wrong_ack_at = {1, 2, 3, 4};
  sim::Faults silent;
  silent.silent_after_announce = true;
  const struct {
    const char* what;
    sim::Faults faults;
    const char* message;
    bool stored;
  } cases[] = {
      {"good unit", {}, "File successfully transmited.", true},
      {"four wrong acknowledgements", fourMisses, "Abort! Retried 3 times, but Checksum Error.", false},
      {"silent after the announcement", silent, "Abort! No response from Client.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same unit serves every case, so the files it already stored are counted before each
    // upload.
    unit.set_faults(c.faults);
    const std::size_t filesBefore = unit.files().size();
    const Bytes file = patternBytes(1000, 2);
    choose("openWebFileButton", writeFile(QStringLiteral("site.wsf"), file));
    const auto requests = ui::testing::takeFileRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter, QStringLiteral("Webserver File (*.wsf)"));
    // The web group's picker also asks for "bin" as its default suffix.
    EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("bin"));

    control<QPushButton>(*dialog, "sendWebFileButton")->click();
    EXPECT_EQ(boxTexts(), QStringList{QString::fromLatin1(c.message)});
    EXPECT_EQ(unit.files().size(), filesBefore + (c.stored ? 1 : 0));
    if (c.stored) {
      EXPECT_FALSE(unit.files().back().system);
      EXPECT_TRUE(unit.files().back().bytes == file);
    }
    expectIdle("sendWebFileButton", "webFileEdit", "webProgress", "openWebFileButton");
    EXPECT_FALSE(control<QTimer>(*dialog, "closeTimer")->isActive());
    // Longer than closeTimer's 50 ms: had it been started, the dialog would be gone.
    tests::let_pass(std::chrono::milliseconds(80));
    EXPECT_TRUE(dialog->isVisible());
  }
}

TEST_F(UploadGroupTest, UnusableFileIsNamedNothingIsSentAndTheDialogStaysOpen) {
  sim::SimUnit& unit = units.start(net.at(22));
  useClient(net.at(122), 200);
  showAndLoad(net.text(22));
  // Only traffic sent by the attempted uploads can appear in the list from here on.
  unit.clear_received();

  // 135000 bytes is meant to exceed what the system upload accepts; the path not yet written is
  // missing.
  const QString oversize = writeFile(QStringLiteral("big.bin"), patternBytes(135000, 3));
  const QString missing = dir.filePath(QStringLiteral("gone.bin"));
  QStringList unusable{missing, oversize};
  // A device reads as a file of no size, or of no end: it is no file to send.
  if (!veltra::tests::kWindowsBuild) unusable << QStringLiteral("/dev/zero");
  for (const QString& path : unusable) {
    SCOPED_TRACE(path.toStdString());
    choose("openSystemFileButton", path);
    // The edit stays editable: the upload takes what it holds at the press.
    control<QLineEdit>(*dialog, "systemFileEdit")->setText(path);
    control<QPushButton>(*dialog, "sendSystemFileButton")->click();
    const auto boxes = ui::testing::takeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
    EXPECT_TRUE(boxes[0].text.contains(path)) << boxes[0].text.toStdString();
    EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("success")));
    expectIdle("sendSystemFileButton", "systemFileEdit", "systemProgress", "openSystemFileButton");
    EXPECT_FALSE(control<QTimer>(*dialog, "closeTimer")->isActive());
  }
  // No announcement tag and no datagram at all: a refused file leaves the unit untouched.
  EXPECT_TRUE(received(unit, "{NEWSYSTEM}").empty());
  EXPECT_TRUE(unit.received().empty());
  EXPECT_TRUE(dialog->isVisible());

  // Cancelling the picker after an upload does not bring the send button back.
  ui::testing::presetNextFileAnswer({});
  control<QPushButton>(*dialog, "openSystemFileButton")->click();
  EXPECT_FALSE(control<QPushButton>(*dialog, "sendSystemFileButton")->isVisible());
  EXPECT_TRUE(control<QLineEdit>(*dialog, "systemFileEdit")->text().isEmpty());
}

}  // namespace
}  // namespace settings_test
