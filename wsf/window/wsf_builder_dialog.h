#pragma once
// The web server file builder. Created hidden at start-up, shown modally; the
// operator lists files, one full path a line, and "Make WSF" writes them into
// one .wsf file. Its controls are laid out in wsf_builder_dialog.ui.
#include <QByteArray>
#include <QDialog>
#include <memory>

#include "ui/file_dialog.h"

namespace Ui {
class WsfBuilderDialog;
}

namespace veltra::wsf {

class WsfBuilderDialog : public QDialog {
  Q_OBJECT
 public:
  explicit WsfBuilderDialog(QWidget* parent = nullptr);
  ~WsfBuilderDialog() override;

  void onAddFilesClicked();
  void onMakeWsfClicked();

  const veltra::ui::FileDialogRequest addFilesPicker{veltra::ui::FileDialogRequest::Mode::OpenMany, QString(),
                                                     QStringLiteral("bin"), true};
  const veltra::ui::FileDialogRequest savePicker{veltra::ui::FileDialogRequest::Mode::Save,
                                                 QStringLiteral("Webserver File (*.wsf)"), QStringLiteral("wsf"),
                                                 false};

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::WsfBuilderDialog> ui_;
  // Every member passes through this one buffer on its way into the output.
  QByteArray fileBuffer_;
};

}  // namespace veltra::wsf
