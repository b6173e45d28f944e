#pragma once
// "Audit log…": the records of the audit log (every write command and every
// unit's upload) as `veltra audit` prints them, one a row, each of its
// fields in a column of its own that is as wide as what it holds; all of
// them or only those about the selected units. The records come from the
// window, which reads them through the fleet library.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>

#include "base/result.h"

namespace Ui {
class AuditDialog;
}

namespace veltra::fleet_window {

struct AuditListing {
  QStringList lines;           // tab-separated, as veltra audit prints them
  std::size_t unreadable = 0;  // lines of the log that are not audit lines (cut short, edited)
};

class AuditDialog : public QDialog {
  Q_OBJECT
 public:
  // lines(selectedOnly) gives the records to show, or why the log cannot be
  // read; it runs again at "Refresh".
  using Lines = std::function<Result<AuditListing, QString>(bool selectedOnly)>;
  AuditDialog(const QString& path, Lines lines, QWidget* parent = nullptr);
  ~AuditDialog() override;

  void refresh();

 private:
  std::unique_ptr<Ui::AuditDialog> ui_;
  Lines lines_;
};

}  // namespace veltra::fleet_window
