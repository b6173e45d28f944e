#pragma once
// "Audit log…": the lines of the audit log as `veltra audit` prints them,
// all or only those about the selected units. The lines come from the
// window, which reads them through the fleet library.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class AuditDialog;
}

namespace veltra::fleet_window {

class AuditDialog : public QDialog {
  Q_OBJECT
 public:
  // lines(selectedOnly) gives the text to show; it runs again at "Refresh".
  using Lines = std::function<QStringList(bool selectedOnly)>;
  AuditDialog(const QString& path, Lines lines, QWidget* parent = nullptr);
  ~AuditDialog() override;

  void refresh();

 private:
  std::unique_ptr<Ui::AuditDialog> ui_;
  Lines lines_;
};

}  // namespace veltra::fleet_window
