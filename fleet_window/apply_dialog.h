#pragma once
// "Apply…": where the new values come from. Values typed into a form with the
// settings dialog's fields and limits (each taken only when its box is
// ticked), an exported document, or a CSV plan. Nothing here reads a unit or
// a file's contents: the window checks the choice before it closes the form
// and previews it before anything is written.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/result.h"
#include "link/core/settings_table.h"
#include "ui/setting_fields.h"

namespace Ui {
class ApplyDialog;
}
class QCheckBox;

namespace veltra::fleet_window {

struct ApplyInput {
  enum class Source { Values, Document, Plan };
  Source source = Source::Values;
  // Values: the ticked settings in write order, each as typed ("on"/"off" for
  // a flag, dotted addresses, the MAC with "-").
  std::vector<std::pair<const link::Setting*, QString>> values;
  bool successiveAddresses = false;  // STATIC_IP counts up from the value typed, unit by unit
  QString path;                      // Document, Plan
};

class ApplyDialog : public QDialog {
  Q_OBJECT
 public:
  // check gets the choice when the operator asks for the preview: taken, the
  // form closes; refused, its text is shown and the form stays open.
  using Check = std::function<Result<void, QString>(const ApplyInput&)>;
  ApplyDialog(int selectedUnits, Check check, QWidget* parent = nullptr);
  ~ApplyDialog() override;

  ApplyInput input() const;
  // The form as it was for that input: the same source, settings ticked and
  // values typed, files named.
  void setInput(const ApplyInput& input);

 private:
  void updateEnabled();
  void choose(bool plan);
  void onPreview();
  // Why what the form holds cannot be taken as it is; empty when it can.
  Result<void, QString> formComplete() const;

  std::unique_ptr<Ui::ApplyDialog> ui_;
  ui::SettingFields fields_{};
  std::vector<std::pair<QCheckBox*, const link::Setting*>> changeBoxes_;
  Check check_;
};

}  // namespace veltra::fleet_window
