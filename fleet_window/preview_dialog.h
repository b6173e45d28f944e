#pragma once
// Shows a preview and asks whether to write it. Write is offered only when
// some unit would change and nothing refuses the whole apply; units without a
// change, or that cannot be written, are listed and left alone.
#include <QDialog>
#include <memory>

#include "fleet_window/preview.h"

namespace Ui {
class PreviewDialog;
}

namespace veltra::fleet_window {

class PreviewDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PreviewDialog(const Preview& preview, QWidget* parent = nullptr);
  ~PreviewDialog() override;

 private:
  std::unique_ptr<Ui::PreviewDialog> ui_;
};

// The summary line above the list.
QString previewSummary(const Preview& preview);

}  // namespace veltra::fleet_window
