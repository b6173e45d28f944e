#pragma once
// "Upload…": which file, and of which kind, goes to the selected units. The
// resend count, the canary and the failure limit come from the window's
// option row; the form repeats them so the operator sees what will happen.
// The file is checked before the form closes: a missing file or one over its
// kind's limit keeps the form open and sends nothing.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "base/result.h"
#include "link/core/upload_kind.h"

namespace Ui {
class UploadDialog;
}

namespace veltra::fleet_window {

struct UploadInput {
  const link::UploadKind* kind = &link::kSystemUpload;
  QString path;
};

class UploadDialog : public QDialog {
  Q_OBJECT
 public:
  // check gets the choice when the operator presses Upload: taken, the form
  // closes; refused, its text is shown and the form stays open.
  using Check = std::function<Result<void, QString>(const UploadInput&)>;
  // rules: what the run will do beyond the file, shown as it is.
  UploadDialog(int selectedUnits, const QString& rules, Check check, QWidget* parent = nullptr);
  ~UploadDialog() override;

  UploadInput input() const;
  // The form as it was for that input: the same kind and file.
  void setInput(const UploadInput& input);

 private:
  void choose();
  void onUpload();

  std::unique_ptr<Ui::UploadDialog> ui_;
  Check check_;
};

}  // namespace veltra::fleet_window
