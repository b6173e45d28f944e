#pragma once
// Binding a form's controls to the settings table. A layout file names the
// setting a control shows with the dynamic property "setting" (the table's
// key); the table says which kind of control can show it and how much may be
// typed. A layout that names an unknown key, puts a setting in a control that
// cannot show it, gives a setting two controls or leaves a required one
// without any would drop values unnoticed: binding refuses it instead.
#include <array>
#include <functional>

#include "link/core/settings_table.h"

class QWidget;

namespace veltra::ui {

// The controls by the setting's load position (1-based) minus one; null where
// the form has none.
using SettingFields = std::array<QWidget*, link::kSettingsTable.size()>;

// Finds the form's setting controls, limits typing in text fields to the
// setting's typing limit, and throws std::logic_error naming formName for a
// faulty layout. required says which settings must have a control.
SettingFields bindSettingFields(QWidget& form, const char* formName,
                                const std::function<bool(const link::Setting&)>& required);

inline QWidget* fieldOf(const SettingFields& fields, const link::Setting& setting) {
  return fields[setting.load_position - 1u];
}

}  // namespace veltra::ui
