#pragma once
// A settings document as export writes it (or a bare object of settings):
// the changes it makes and the unit it came from, which alone may take its
// identity settings. Read by import and by the fleet window's Apply, with the
// same messages.
#include <optional>
#include <string>

#include "fleet/value_input.h"
#include "link/core/bytes.h"

namespace veltra::fleet {

struct SettingsDocument {
  Changes changes;
  std::optional<link::Mac> sourceMac;  // its "mac", or else the MAC among its settings
};

// Refused with a text that names the file and what is wrong in it.
Result<SettingsDocument, Refusal> document_from_file(const std::string& path);

}  // namespace veltra::fleet
