/*
 * Routes every file dialog through one function, with a test switch behind a mutex. With the
 * switch on, each request is queued for the test and answered from the preset answers in the order
 * they were added; with it off, a real QFileDialog is built from the request and run modally.
 */
#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QMutex>
#include <deque>

namespace veltra::ui {
namespace {

QMutex gMutex;
bool gPreset = false;
std::deque<QStringList> gAnswers;
std::vector<FileDialogRequest> gRequests;

}  // namespace

QStringList runFileDialog(QWidget* parent, const FileDialogRequest& request) {
  {
    QMutexLocker lock(&gMutex);
    // The request is kept even when no answer is left, so a test can check a dialog that counted
    // as cancelled.
    if (gPreset) {
      gRequests.push_back(request);
      if (gAnswers.empty()) return {};
      QStringList answer = gAnswers.front();
      gAnswers.pop_front();
      return answer;
    }
  }
  QFileDialog dialog(parent);
  dialog.setNameFilter(request.filter);
  dialog.setDefaultSuffix(request.defaultSuffix);
  switch (request.mode) {
    case FileDialogRequest::Mode::OpenOne: dialog.setFileMode(QFileDialog::ExistingFile); break;
    case FileDialogRequest::Mode::OpenMany: dialog.setFileMode(QFileDialog::ExistingFiles); break;
    case FileDialogRequest::Mode::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      // AnyFile accepts a name that does not exist yet, which a save needs.
      dialog.setFileMode(QFileDialog::AnyFile);
      break;
  }
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

namespace testing {
// Both lists are cleared whether the switch goes on or off, so no answer or request carries over
// from one test to the next.
void presetFileDialogs(bool on) {
  QMutexLocker lock(&gMutex);
  gPreset = on;
  gAnswers.clear();
  gRequests.clear();
}
void presetNextFileAnswer(const QStringList& paths) {
  QMutexLocker lock(&gMutex);
  gAnswers.push_back(paths);
}
std::vector<FileDialogRequest> takeFileRequests() {
  QMutexLocker lock(&gMutex);
  // Draining leaves the list empty: each call returns only the requests made since the last call.
  return std::exchange(gRequests, {});
}
}  // namespace testing

}  // namespace veltra::ui
