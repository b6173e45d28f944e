/*
 * Binds a form's controls to the settings table in two passes. The first finds every control with
 * a "setting" property, checks its key and control kind, and files it by load position. The second
 * walks the table in load order, enforcing required fields and applying typing limits to text
 * fields.
 */
#include "ui/setting_fields.h"

#include <QCheckBox>
#include <QLineEdit>
#include <stdexcept>
#include <string>

#include "ui/ipv4_edit.h"
#include "ui/typing_limit.h"

namespace veltra::ui {
namespace {

using link::Setting;
using link::ValueKind;

// Whether a control can show a value of the setting's kind.
bool fits(const Setting& setting, QWidget* control) {
  // Ipv4Edit is itself a QLineEdit, so text and MAC settings must exclude it explicitly or an
  // address field would pass for them.
  const bool isAddressEdit = qobject_cast<Ipv4Edit*>(control) != nullptr;
  switch (setting.kind) {
    case ValueKind::Flag: return qobject_cast<QCheckBox*>(control) != nullptr;
    case ValueKind::Address: return isAddressEdit;
    case ValueKind::MacAddress:
    case ValueKind::Text: return qobject_cast<QLineEdit*>(control) != nullptr && !isAddressEdit;
  }
  // Reached only for a kind the switch does not list; such a setting fits no control.
  return false;
}

QString keyText(const Setting& setting) {
  return QString::fromLatin1(setting.key.data(), static_cast<qsizetype>(setting.key.size()));
}

}  // namespace

SettingFields bindSettingFields(QWidget& form, const char* formName,
                                const std::function<bool(const Setting&)>& required) {
  // Every layout fault becomes a std::logic_error headed with the form's name, such as "<formName>
  // layout: <what>".
  const auto fault = [formName](const QString& what) {
    return std::logic_error(std::string(formName) + " layout: " + what.toStdString());
  };
  SettingFields fields{};
  for (QWidget* control : form.findChildren<QWidget*>()) {
    const QString key = control->property("setting").toString();
    // A control with no "setting" property is not bound and is skipped.
    if (key.isEmpty()) continue;
    const Setting* setting = link::find_setting_by_key(key.toStdString());
    if (!setting) throw fault(key + QStringLiteral(" is no setting"));
    if (!fits(*setting, control)) throw fault(control->objectName() + QStringLiteral(" cannot show ") + key);
    // Load positions are 1-based: a setting at position 3 lands in slot 2.
    QWidget*& field = fields[setting->load_position - 1u];
    if (field) throw fault(key + QStringLiteral(" has two fields"));
    field = control;
  }
  for (const Setting& setting : link::settings_in_load_order()) {
    QWidget* field = fieldOf(fields, setting);
    if (!field) {
      // A setting with no control is an error only when required says so; otherwise its slot stays
      // null.
      if (required(setting)) throw fault(keyText(setting) + QStringLiteral(" has no field"));
      continue;
    }
    // The cast cannot fail: the first pass admitted only a QLineEdit for a Text setting.
    if (setting.kind == ValueKind::Text) limitTyping(qobject_cast<QLineEdit*>(field), setting.typing_limit);
  }
  return fields;
}

}  // namespace veltra::ui
