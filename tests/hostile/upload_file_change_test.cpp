// Files that vanish or change between "Open File" and the send button: the
// upload reads what is on disk when it starts, refuses what it cannot send
// with a message naming the file, and sends nothing then.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "tests/settings/upload_fixture.h"
#include "tests/support/wait.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

using namespace veltra;

namespace settings_test {
namespace {

TEST_F(UploadDialogTest, FilesThatVanishOrChangeBeforeTheSend) {
  struct Case {
    const char* what;
    bool system;
    std::function<void(const QString& path)> change;
    std::optional<Bytes> sent;  // what the unit ends up with; nothing = refused, nothing sent
  };
  const Bytes changed = patternBytes(3 * 256 + 1, 9);
  const std::vector<Case> cases{
      {"deleted", true, [](const QString& p) { QFile::remove(p); }, std::nullopt},
      {"replaced by a folder", false,
       [](const QString& p) {
         QFile::remove(p);
         QDir().mkdir(p);
       },
       std::nullopt},
      {"grown past the system limit", true, [](const QString& p) { writeBytes(p, patternBytes(135000, 1)); },
       std::nullopt},
      {"grown past the web limit", false, [](const QString& p) { writeBytes(p, patternBytes(380001, 1)); },
       std::nullopt},
      {"rewritten with other bytes", false, [&](const QString& p) { writeBytes(p, changed); }, changed},
      {"emptied", true, [](const QString& p) { writeBytes(p, {}); }, Bytes{}},
  };
  sim::SimUnit& unit = units.start(net.at(1));
  useClient(net.at(2), 500);
  int n = 0;
  for (const Case& c : cases) {
    if (!dialog->isVisible()) showAndLoad(net.text(1));
    const QString path = dir.filePath(QStringLiteral("chosen%1.%2").arg(n++).arg(c.system ? "bin" : "wsf"));
    writeBytes(path, patternBytes(2 * 256 + 5, 1));
    unit.clear_received();
    const std::size_t filesBefore = unit.files().size();
    ui::testing::presetNextFileAnswer({path});
    control<QPushButton>(*dialog, c.system ? "openSystemFileButton" : "openWebFileButton")->click();
    c.change(path);
    control<QPushButton>(*dialog, c.system ? "sendSystemFileButton" : "sendWebFileButton")->click();

    const auto boxes = ui::testing::takeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    if (!c.sent) {
      EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error) << c.what;
      EXPECT_TRUE(boxes[0].text.contains(QFileInfo(path).fileName())) << c.what << ": " << boxes[0].text.toStdString();
      EXPECT_TRUE(unit.received().empty()) << c.what << ": something was sent";
    } else {
      EXPECT_EQ(boxes[0].text, QStringLiteral("File successfully transmited.")) << c.what;
      if (c.sent->empty()) {
        EXPECT_EQ(unit.files().size(), filesBefore) << c.what;  // an announcement of size 0 and no block
        EXPECT_EQ(unit.received().size(), 1u) << c.what;
      } else {
        ASSERT_EQ(unit.files().size(), filesBefore + 1) << c.what;
        EXPECT_TRUE(unit.files().back().bytes == *c.sent) << c.what;
      }
    }
    // The group is idle again either way: no send button, an empty name.
    EXPECT_FALSE(control<QPushButton>(*dialog, c.system ? "sendSystemFileButton" : "sendWebFileButton")->isVisible())
        << c.what;
    EXPECT_TRUE(control<QLineEdit>(*dialog, c.system ? "systemFileEdit" : "webFileEdit")->text().isEmpty()) << c.what;
    if (c.system && c.sent) {
      EXPECT_TRUE(tests::wait_until([&] { return !dialog->isVisible(); })) << c.what;
    }
  }
}

}  // namespace
}  // namespace settings_test
