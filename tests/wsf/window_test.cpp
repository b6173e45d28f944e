/*
 * Tests the dialog that turns a typed or chosen list of file paths into one container file, by
 * driving its buttons and checking the list, the dialogs it asks for, the message boxes it shows
 * and the bytes it writes. The fixture switches message boxes to recording and file dialogs to
 * preset answers. Tests queue answers with presetNextFileAnswer and then drain what happened with
 * takeFileRequests and takeShownBoxes. Tests that need the dialog's own modal loop run their steps
 * inside it through execWith.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "tests/wsf/wsf_files.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "wsf/window/wsf_builder_dialog.h"

using namespace veltra;
using Request = ui::FileDialogRequest;
using wsf::WsfBuilderDialog;

namespace {

class WsfWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Turned on for each test and off again in TearDown, so no recorded box or queued answer
    // outlives its test.
    ui::testing::recordBoxes(true);
    ui::testing::presetFileDialogs(true);
  }
  void TearDown() override {
    ui::testing::recordBoxes(false);
    ui::testing::presetFileDialogs(false);
  }

  // takeShownBoxes empties the record, so each call sees only the boxes shown since the previous
  // one; NothingToBuildAsksForFiles relies on this to expect exactly one box per pass.
  static std::vector<QString> boxTexts() {
    std::vector<QString> texts;
    for (const ui::ShownBox& box : ui::testing::takeShownBoxes()) texts.push_back(box.text);
    return texts;
  }

  // Shows the form modally, runs `inside` from its event loop and returns the
  // modal result. A form that stays open is closed after a few seconds, so a
  // fault cannot hang the test.
  static int execWith(WsfBuilderDialog& form, const std::function<void()>& inside) {
    // Fires only if exec is still running after 5000 ms; it records a failure and rejects, so exec
    // returns.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &form, [&form] {
      ADD_FAILURE() << "the builder did not close";
      form.reject();
    });
    // A zero-delay shot runs only once exec has started its event loop, so `inside` acts on the
    // dialog while it is showing.
    QTimer::singleShot(0, &form, [&] {
      inside();
      // When `inside` leaves the dialog open, rejecting it here ends exec with Rejected.
      if (form.isVisible()) form.reject();
    });
    guard.start(5000);
    return form.exec();
  }

  QPlainTextEdit& fileList() { return *form.findChild<QPlainTextEdit*>("fileList"); }
  QPushButton& addFiles() { return *form.findChild<QPushButton*>("addFilesButton"); }
  QPushButton& makeWsf() { return *form.findChild<QPushButton*>("makeWsfButton"); }

  // Built anew for each test, together with its own scratch folder.
  WsfBuilderDialog form;
  WsfFiles files;
};

}  // namespace

TEST_F(WsfWindow, ControlsAndDialogs) {
  EXPECT_EQ(form.windowTitle(), "WebServerFile");
  // The fixed starting size and position are checked before show, and the resize below is compared
  // against them.
  EXPECT_EQ(form.size(), QSize(780, 441));
  EXPECT_EQ(form.pos(), QPoint(324, 210));
  EXPECT_EQ(form.font().pixelSize(), 11);
  const std::tuple<const char*, const char*, QRect> buttons[] = {{"addFilesButton", "Add Files", {7, 10, 105, 21}},
                                                                 {"makeWsfButton", "Make WSF", {7, 42, 105, 21}}};
  for (const auto& [name, text, geometry] : buttons) {
    auto* b = form.findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->text(), text);
    EXPECT_EQ(b->geometry(), geometry);
  }
  auto* memo = form.findChild<QPlainTextEdit*>("fileList");
  ASSERT_NE(memo, nullptr);
  EXPECT_FALSE(memo->isReadOnly());
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(memo->geometry(), QRect(120, 8, 653, 425));
  form.show();
  // Width grows by 120 and height by 59, and the list grows by the same amounts: 653 + 120 = 773
  // and 425 + 59 = 484, with its top-left corner unchanged.
  form.resize(900, 500);  // the list follows the window on all sides
  EXPECT_EQ(memo->geometry(), QRect(120, 8, 773, 484));

  // The picker settings are read straight from the dialog's members, so no dialog has to open.
  EXPECT_EQ(form.addFilesPicker.mode, Request::Mode::OpenMany);
  EXPECT_EQ(form.addFilesPicker.filter, QString());
  EXPECT_EQ(form.addFilesPicker.defaultSuffix, "bin");
  EXPECT_EQ(form.savePicker.mode, Request::Mode::Save);
  EXPECT_EQ(form.savePicker.filter, "Webserver File (*.wsf)");
  EXPECT_EQ(form.savePicker.defaultSuffix, "wsf");
  EXPECT_FALSE(form.savePicker.confirmOverwrite);
}

TEST_F(WsfWindow, AddFilesAppendsEveryChosenPathAfterTheList) {
  fileList().setPlainText("C:\\typed\\first.htm");
  // No answer is queued yet, so the dialog counts as cancelled and the typed text is left as it
  // was.
  form.onAddFilesClicked();  // cancelled
  EXPECT_EQ(fileList().toPlainText(), "C:\\typed\\first.htm");
  // Answers are used in queue order: the first click gets b and a, the second gets b again. The
  // repeated b is listed twice, not merged.
  ui::testing::presetNextFileAnswer({"/w/b.htm", "/w/a.htm"});
  ui::testing::presetNextFileAnswer({"/w/b.htm"});
  addFiles().click();
  addFiles().click();
  // Chosen paths are listed the way the platform writes them.
  EXPECT_EQ(fileList().toPlainText(),
            "C:\\typed\\first.htm\n" + QDir::toNativeSeparators("/w/b.htm\n/w/a.htm\n/w/b.htm"));
  const auto requests = ui::testing::takeFileRequests();
  // Three requests: the cancelled one and the two clicks.
  ASSERT_EQ(requests.size(), 3u);
  for (const Request& r : requests) EXPECT_EQ(r.mode, Request::Mode::OpenMany);

  fileList().clear();
  ui::testing::presetNextFileAnswer({"/w/only.htm"});
  form.onAddFilesClicked();
  // When the list is empty, the chosen path becomes the first line rather than following a
  // newline.
  EXPECT_EQ(fileList().toPlainText(), QDir::toNativeSeparators("/w/only.htm"));  // no blank first line
}

TEST_F(WsfWindow, NothingToBuildAsksForFiles) {
  // Empty text, a bare newline and whitespace-only lines all count as no files.
  for (const char* list : {"", "\n", "   \n\t\n"}) {
    SCOPED_TRACE(list);
    fileList().setPlainText(list);
    makeWsf().click();
    EXPECT_EQ(boxTexts(), std::vector<QString>{"First select files!"});
    EXPECT_TRUE(ui::testing::takeFileRequests().empty());  // no save dialog
  }
}

TEST_F(WsfWindow, CancelledSaveKeepsWindowAndList) {
  const QString list = files.make("a.htm", "a") + "\n" + files.make("b.htm", "b");
  const int result = execWith(form, [&] {
    fileList().setPlainText(list);
    makeWsf().click();  // the save dialog answers "cancel"
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(fileList().toPlainText(), list);
  });
  // Rejected comes from execWith closing the still-open dialog, which shows that the cancelled
  // save did not accept it.
  EXPECT_EQ(result, QDialog::Rejected);  // closed by the test, not by the build
  const auto requests = ui::testing::takeFileRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].mode, Request::Mode::Save);
  // Only the two inputs are in the folder, so a cancelled save creates no output or temporary
  // file.
  EXPECT_EQ(files.entries(), (QStringList{"a.htm", "b.htm"}));
  EXPECT_TRUE(boxTexts().empty());
}

TEST_F(WsfWindow, SuccessWritesTheContainerClosesAndNextShowingIsEmpty) {
  const QByteArray page = WsfFiles::pattern(1000, 5);
  const QString a = files.make("web/index.htm", page);
  const QString b = files.make("web/img/logo.gif", WsfFiles::pattern(70000, 6));
  const QString out = files.make("site.wsf", "an older build");
  // Set before exec; the check inside execWith shows the list is cleared when the dialog is shown.
  fileList().setPlainText("left from before");  // a showing starts empty

  const int result = execWith(form, [&] {
    EXPECT_TRUE(fileList().toPlainText().isEmpty());
    // A blank line between the paths and a trailing newline are skipped when the list is read.
    fileList().setPlainText(a + "\n\n" + b + "\n");
    // The output already exists; it is replaced without any confirmation, which matches
    // confirmOverwrite being false.
    ui::testing::presetNextFileAnswer({out});
    makeWsf().click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(boxTexts().empty());

  const QByteArray written = WsfFiles::read(out);
  // 71033 = 33 + 1000 + 70000: the 33 bytes compared as the header below, followed by the contents
  // of both files.
  ASSERT_EQ(written.size(), 71033);
  const QByteArray header = QByteArray::fromHex("5A09") + "index.htm" + QByteArray::fromHex("0003E8000021") + "\x08" +
                            "logo.gif" + QByteArray::fromHex("01117000040900");
  EXPECT_EQ(written.left(33).toHex(), header.toHex());
  EXPECT_EQ(written.mid(33, 1000), page);

  // A second showing of the same dialog starts with an empty list again.
  execWith(form, [&] { EXPECT_TRUE(fileList().toPlainText().isEmpty()); });
}

TEST_F(WsfWindow, UnreadableLineIsNamedAndNothingIsWritten) {
  const QString out = files.make("site.wsf", "an older build");
  const QString missing = files.path("gone.htm");
  form.show();
  fileList().setPlainText(files.make("a.htm", "a") + "\n" + missing);
  ui::testing::presetNextFileAnswer({out});
  makeWsf().click();

  const auto boxes = ui::testing::takeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
  EXPECT_TRUE(boxes[0].text.contains(missing)) << boxes[0].text.toStdString();
  // The unreadable line is reported before the save dialog is asked for, so no output path is ever
  // requested.
  EXPECT_TRUE(ui::testing::takeFileRequests().empty());  // refused before asking for the output
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(WsfFiles::read(out), "an older build");
  // The old output is still there and unchanged, and no other file was left beside it.
  EXPECT_EQ(files.entries(), (QStringList{"a.htm", "site.wsf"}));
}

TEST_F(WsfWindow, FailedWriteKeepsTheWindowOpen) {
  form.show();
  const QString list = files.make("a.htm", "a");
  fileList().setPlainText(list);
  // The parent folder does not exist, so creating the output fails.
  ui::testing::presetNextFileAnswer({files.path("missing-folder/site.wsf")});
  makeWsf().click();
  const auto texts = boxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].startsWith("Cannot create")) << texts[0].toStdString();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(fileList().toPlainText(), list);
}
