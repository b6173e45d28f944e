/*
 * Shows every message box, or, while a test has recording on, stores each box's kind and text in a
 * mutex-guarded list instead. The test takes them in order, and nothing blocks.
 */
#include "ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>

namespace veltra::ui {
namespace {

QMutex gMutex;
bool gRecording = false;
std::vector<ShownBox> gShown;

// True means the box is recorded and must not be shown; the lock is released before any modal box
// runs.
bool record(BoxKind kind, const QString& text) {
  QMutexLocker lock(&gMutex);
  if (!gRecording) return false;
  gShown.push_back({kind, text});
  return true;
}

}  // namespace

void showMessage(QWidget* parent, const QString& text) {
  if (record(BoxKind::Information, text)) return;
  // A plain box without an icon, titled with the application's display name; the error box below
  // differs only in its Critical icon.
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
  box.exec();
}

void showError(QWidget* parent, const QString& text) {
  if (record(BoxKind::Error, text)) return;
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
  box.exec();
}

namespace testing {
// Clears the list whether recording goes on or off, so no box carries over from one test to the
// next.
void recordBoxes(bool on) {
  QMutexLocker lock(&gMutex);
  gRecording = on;
  gShown.clear();
}
std::vector<ShownBox> takeShownBoxes() {
  QMutexLocker lock(&gMutex);
  // Leaves the list empty, so each call returns only the boxes shown since the last call.
  return std::exchange(gShown, {});
}
}  // namespace testing

}  // namespace veltra::ui
