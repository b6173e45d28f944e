#pragma once
// Every message box of the program goes through here. A test switches on
// recording: boxes are then not shown but kept for the test to read, and each
// one is answered at once with OK.
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace veltra::ui {

enum class BoxKind { Information, Error };

struct ShownBox {
  BoxKind kind;
  QString text;
};

// A plain message box with one OK button.
void showMessage(QWidget* parent, const QString& text);
// The application's standard error box (error icon, application title).
void showError(QWidget* parent, const QString& text);

namespace testing {
void recordBoxes(bool on);
std::vector<ShownBox> takeShownBoxes();
}  // namespace testing

}  // namespace veltra::ui
