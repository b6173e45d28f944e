#pragma once
// Every file dialog of the program goes through here. A test presets the next
// answers; each request is kept so the test can check its filter and suffix.
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace veltra::ui {

struct FileDialogRequest {
  enum class Mode { OpenOne, OpenMany, Save } mode = Mode::OpenOne;
  QString filter;         // Qt form, e.g. "BIN Systemdata (*.bin)"
  QString defaultSuffix;  // without the dot
  bool confirmOverwrite = true;
};

// An empty answer means the user cancelled.
QStringList runFileDialog(QWidget* parent, const FileDialogRequest& request);

namespace testing {
// Switches on preset answers; an unanswered request then counts as cancelled.
void presetFileDialogs(bool on);
void presetNextFileAnswer(const QStringList& paths);
std::vector<FileDialogRequest> takeFileRequests();
}  // namespace testing

}  // namespace veltra::ui
