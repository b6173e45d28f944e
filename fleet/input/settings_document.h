#pragma once
// A settings document as export writes it (or a bare object of settings):
// the changes it makes and the unit it came from, which alone may take its
// identity settings. Read by import and by the fleet window's Apply, with the
// same messages.
#include <optional>
#include <string>
#include <vector>

#include "fleet/input/input_file.h"
#include "fleet/input/value_input.h"
#include "fleet/unit/identity_rule.h"
#include "link/core/bytes.h"

namespace veltra::fleet {

struct SettingsDocument {
  Changes changes;
  std::optional<link::Mac> source_mac;     // its "mac", or else the MAC among its settings
  std::vector<UnfitValue> unfit_identity;  // refused only where they would be written
};

// The document in the file, read within its bound: refused with a text that
// names the file and what is wrong in it (not JSON, a key given twice, a raw
// control character, another format or version, a value that does not fit).
Result<SettingsDocument, ValueRefusal> document_from_file(const InputPath& file);
// The same for a document already read (standard input), named so in the refusals.
Result<SettingsDocument, ValueRefusal> document_from_text(const std::string& text, const std::string& path);

// Where a document's MAC, STATIC_IP and HOSTNAME may go: only to the unit it
// came from; values of them that no unit holds refuse that unit.
IdentityRule identity_rule(const SettingsDocument& document);

}  // namespace veltra::fleet
