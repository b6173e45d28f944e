/*
 * The apply form's dialog: the constructor gives each writable setting a field, pairs every
 * checkbox that names a setting in its "changes" property with that setting, and wires the radio
 * buttons, file choosers and buttons. updateEnabled keeps a field editable only while its box is
 * ticked, and each path field only while its source is chosen. input() turns the form into an
 * ApplyInput and setInput() puts one back. onPreview() closes the form only when formComplete()
 * and then the caller's check both take input().
 */
#include "fleet_window/apply_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <stdexcept>

#include "ui/file_dialog.h"
#include "ui/guarded.h"
#include "ui/message_box.h"
#include "ui/screen_fit.h"
#include "ui_apply_dialog.h"

namespace veltra::fleet_window {

using link::Setting;
using link::ValueKind;

ApplyDialog::ApplyDialog(int selectedUnits, Check check, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ApplyDialog>()), check_(std::move(check)) {
  ui_->setupUi(this);
  // Every writable setting has its field; the read-only one has none.
  fields_ = ui::bindSettingFields(*this, "apply form", [](const Setting& s) { return s.writable(); });
  // Boxes with no "changes" property are not change boxes and are skipped. A named one must be a
  // writable setting with a field, or construction throws, so a mistyped layout fails when the
  // form opens rather than dropping a value.
  for (QCheckBox* box : findChildren<QCheckBox*>()) {
    const QString key = box->property("changes").toString();
    if (key.isEmpty()) continue;
    const Setting* setting = link::find_setting_by_key(key.toStdString());
    if (!setting || !setting->writable() || !ui::fieldOf(fields_, *setting))
      throw std::logic_error("apply form layout: " + key.toStdString() + " has no field to change");
    changeBoxes_.emplace_back(box, setting);
    // Ticking or unticking a box re-runs updateEnabled, so its field opens or closes at once.
    connect(box, &QCheckBox::toggled, this, &ApplyDialog::updateEnabled);
  }
  // What is typed stays as typed, and the check veltra set makes judges it
  // with its words: a field that cut a name at its limit or dropped a digit
  // would change the value without a word.
  for (const Setting& s : link::settings_in_load_order()) {
    // Only line edits carry a validator to drop; flag checkboxes are left as they are.
    if (auto* edit = qobject_cast<QLineEdit*>(ui::fieldOf(fields_, s))) edit->setValidator(nullptr);
    // The limit is told rather than imposed: a typing_limit of 16 shows "At most 16 characters".
    if (s.kind == ValueKind::Text)
      ui::fieldOf(fields_, s)->setToolTip(QStringLiteral("At most %1 characters").arg(s.typing_limit));
  }
  // One unit reads "the selected unit"; three read "the 3 selected units".
  const QString units = selectedUnits == 1 ? QStringLiteral("the selected unit")
                                           : QStringLiteral("the %1 selected units").arg(selectedUnits);
  ui_->valuesRadio->setText(QStringLiteral("&Values typed below, for ") + units);
  ui_->documentRadio->setText(QStringLiteral("An exported &document, for ") + units);
  for (QRadioButton* r : {ui_->valuesRadio, ui_->documentRadio, ui_->planRadio})
    connect(r, &QRadioButton::toggled, this, &ApplyDialog::updateEnabled);
  connect(ui_->documentButton, &QPushButton::clicked, this, [this] { choose(false); });
  connect(ui_->planButton, &QPushButton::clicked, this, [this] { choose(true); });
  connect(ui_->previewButton, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { onPreview(); }); });
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Run once here so the enabled state matches the initial radio and ticks before the form shows.
  updateEnabled();
  ui::keepOnScreen(*this);
}

ApplyDialog::~ApplyDialog() = default;

void ApplyDialog::updateEnabled() {
  const bool values = ui_->valuesRadio->isChecked();
  ui_->valuesBox->setEnabled(values);
  // A field follows its own box even when another source is chosen; the whole values box is
  // disabled then anyway.
  for (const auto& [box, setting] : changeBoxes_) ui::fieldOf(fields_, *setting)->setEnabled(box->isChecked());
  // Counting addresses up only applies to a STATIC_IP change, so it is usable only while that box
  // is ticked.
  ui_->successiveCheck->setEnabled(ui_->staticIpChange->isChecked());
  ui_->documentEdit->setEnabled(ui_->documentRadio->isChecked());
  ui_->documentButton->setEnabled(ui_->documentRadio->isChecked());
  ui_->planEdit->setEnabled(ui_->planRadio->isChecked());
  ui_->planButton->setEnabled(ui_->planRadio->isChecked());
}

// Offers one .csv file for a plan or one .json file for a document; a cancelled dialog leaves the
// path as it was.
void ApplyDialog::choose(bool plan) {
  const QStringList chosen =
      ui::runFileDialog(this, {ui::FileDialogRequest::Mode::OpenOne,
                               plan ? QStringLiteral("CSV plan (*.csv)") : QStringLiteral("Settings document (*.json)"),
                               plan ? QStringLiteral("csv") : QStringLiteral("json")});
  if (chosen.isEmpty()) return;
  (plan ? ui_->planEdit : ui_->documentEdit)->setText(chosen.front());
}

ApplyInput ApplyDialog::input() const {
  ApplyInput in;
  // A document or plan takes only its trimmed path; ticked values are not looked at.
  if (ui_->documentRadio->isChecked()) {
    in.source = ApplyInput::Source::Document;
    in.path = ui_->documentEdit->text().trimmed();
    return in;
  }
  if (ui_->planRadio->isChecked()) {
    in.source = ApplyInput::Source::Plan;
    in.path = ui_->planEdit->text().trimmed();
    return in;
  }
  // Values come out in write order, whatever order the boxes have on the form; an unticked
  // setting, or one with no box, is left out.
  for (const Setting& s : link::settings_in_write_order()) {
    const Setting& row = *link::find_setting(s.code);  // the table's own row, which outlives the form
    const auto box =
        std::find_if(changeBoxes_.begin(), changeBoxes_.end(), [&](const auto& b) { return b.second->code == s.code; });
    if (box == changeBoxes_.end() || !box->first->isChecked()) continue;
    QWidget* field = ui::fieldOf(fields_, row);
    QString text;
    switch (row.kind) {
      case ValueKind::Flag:
        // A flag becomes "on" or "off", the same words setInput reads back.
        text = static_cast<QCheckBox*>(field)->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        break;
      // Blanks around an address or a MAC are no part of it.
      case ValueKind::Address:
      case ValueKind::MacAddress: text = static_cast<QLineEdit*>(field)->text().trimmed(); break;
      // Text keeps its blanks, so a leading or trailing space stays part of the value.
      case ValueKind::Text: text = static_cast<QLineEdit*>(field)->text(); break;
    }
    in.values.emplace_back(&row, text);
  }
  // A leftover tick on successiveCheck counts only while STATIC_IP is ticked too.
  in.successiveAddresses = ui_->staticIpChange->isChecked() && ui_->successiveCheck->isChecked();
  return in;
}

void ApplyDialog::setInput(const ApplyInput& in) {
  ui_->valuesRadio->setChecked(in.source == ApplyInput::Source::Values);
  ui_->documentRadio->setChecked(in.source == ApplyInput::Source::Document);
  ui_->planRadio->setChecked(in.source == ApplyInput::Source::Plan);
  // Only the chosen source's path is set; the other path field keeps whatever it held.
  if (in.source == ApplyInput::Source::Document) ui_->documentEdit->setText(in.path);
  if (in.source == ApplyInput::Source::Plan) ui_->planEdit->setText(in.path);
  for (const auto& [box, setting] : changeBoxes_) {
    // The code by name: a lambda that names a structured binding is beyond
    // clang 14, which the static checks parse the code with.
    const link::Code code = setting->code;
    const auto typed =
        std::find_if(in.values.begin(), in.values.end(), [&](const auto& v) { return v.first->code == code; });
    // A box is ticked exactly when the input has a value for its setting; unticked fields keep
    // their earlier text.
    box->setChecked(typed != in.values.end());
    if (typed == in.values.end()) continue;
    QWidget* field = ui::fieldOf(fields_, *setting);
    if (setting->kind == ValueKind::Flag)
      static_cast<QCheckBox*>(field)->setChecked(typed->second == QLatin1String("on"));
    else static_cast<QLineEdit*>(field)->setText(typed->second);
  }
  ui_->successiveCheck->setChecked(in.successiveAddresses);
  // Brings the enabled state in line with the restored radio and ticks.
  updateEnabled();
}

// Checks only that there is something to take; the values themselves are left to the caller's
// check.
Result<void, QString> ApplyDialog::formComplete() const {
  if (ui_->documentRadio->isChecked() && ui_->documentEdit->text().trimmed().isEmpty())
    return fail(QStringLiteral("Choose the document to apply."));
  if (ui_->planRadio->isChecked() && ui_->planEdit->text().trimmed().isEmpty())
    return fail(QStringLiteral("Choose the CSV plan to apply."));
  if (!ui_->valuesRadio->isChecked()) return {};
  const bool any =
      std::any_of(changeBoxes_.begin(), changeBoxes_.end(), [](const auto& b) { return b.first->isChecked(); });
  if (!any) return fail(QStringLiteral("Tick the settings to change and type their new values."));
  return {};
}

void ApplyDialog::onPreview() {
  Result<void, QString> taken = formComplete();
  // The check runs only on a complete form; with no check set, a complete form is accepted as it
  // is.
  if (taken && check_) taken = check_(input());
  if (!taken) {
    ui::showError(this, taken.error());
    return;
  }
  accept();
}

}  // namespace veltra::fleet_window
