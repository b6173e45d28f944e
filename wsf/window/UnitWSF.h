#pragma once
// The web server file builder. Created hidden at start-up, shown modally; the
// operator lists files, one full path a line, and "Make WSF" writes them into
// one .wsf file.
#include <QByteArray>
#include <QDialog>

#include "ui/file_dialog.h"

class QPlainTextEdit;
class QPushButton;

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);

  void FormShow();           // every showing starts with an empty list
  void JvXPButton8Click();   // Add Files
  void JvXPButton1Click();   // Make WSF

  QPushButton* JvXPButton8 = nullptr;
  QPushButton* JvXPButton1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

  const veltra::ui::FileDialogRequest OpenDialog1{veltra::ui::FileDialogRequest::Mode::OpenMany, QString(),
                                                  QStringLiteral("bin"), true};
  const veltra::ui::FileDialogRequest SaveDialog1{veltra::ui::FileDialogRequest::Mode::Save,
                                                  QStringLiteral("Webserver File (*.wsf)"), QStringLiteral("wsf"),
                                                  false};

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Every member passes through this one buffer on its way into the output.
  QByteArray FileBuffer;
};
