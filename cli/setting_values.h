#pragma once
// The fourteen settings as text and JSON for people and scripts, and the
// changes asked for on the command line or in a file. The rules live with
// the fleet code, which the windows share.
#include "fleet/input/value_input.h"
#include "fleet/unit/unit_values.h"

namespace veltra::cli {

using fleet::apply_changes;
using fleet::Change;
using fleet::Changes;
using fleet::changes_from_json;
using fleet::kMaskedPassword;
using fleet::parse_assignment;
using fleet::setting_named;
using fleet::settings_json;
using fleet::TextSource;
using fleet::typed_change;
using fleet::UnfitValue;
using fleet::value_json;
using fleet::value_shown;
using fleet::value_text;
using fleet::ValueRefusal;

}  // namespace veltra::cli
