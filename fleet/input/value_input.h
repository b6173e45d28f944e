#pragma once
// Values as people type them and files carry them (the command line, a CSV
// plan, a JSON document, the fleet window's form), checked into the changes
// that give settings new values. One set of rules and messages for all of
// them.
#include <QJsonObject>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "fleet/unit/unit_values.h"
#include "link/core/settings_table.h"

namespace veltra::fleet {

// Why a value is refused; the text names the setting. On the command line it
// is a usage error, in a file a bad file. A plan whose every value fits may
// still be refused whole, for what it would do to units (one unit planned
// twice, one identity for two): the command line tells that apart.
struct ValueRefusal {
  std::string text;
  bool harms_units = false;
};

// A setting by its name, in any case ("hostname", "MAIL_PASS").
const link::Setting* setting_named(std::string_view name);

// Whose a text is: typed by a person (on the command line, in a CSV plan),
// or held by a unit (in a settings document, which an export writes from
// what the unit answered). A unit holds what no one types: control
// characters, and up to its own capacity, one byte more than the window lets
// an operator type for HOSTNAME. Its own backup must give all of it back.
enum class TextSource { Typed, Held };

// The checked change that gives this setting a value as a person wrote it.
// Flags: on/off, 1/0, true/false, yes/no; dotted IPv4 addresses; MACs like
// 00-1A-2B-3C-4D-5E (or with ":"); texts become the unit's 8-bit bytes the way
// the settings window makes them, their length limit counts those bytes, and
// a character with no 8-bit form, a 0x00, or (typed) a control character is
// refused. DYNAMIC_IP is read-only.
Result<Change, ValueRefusal> typed_change(const link::Setting& info, const QString& typed,
                                          TextSource source = TextSource::Typed);
// The same for text read from the command line or a CSV file, which is UTF-8.
Result<Change, ValueRefusal> typed_change(const link::Setting& info, std::string_view utf8);

// MAC, STATIC_IP and HOSTNAME tell units apart: one value of them for
// several units would give them one identity. Refused (the first such
// change) when the changes go to more than one unit.
Result<void> check_no_shared_identity(const Changes& changes, std::size_t units);

// "KEY=VALUE" from the command line into a checked change.
Result<Change, ValueRefusal> parse_assignment(std::string_view text);

// The value as a person reads it, in UTF-8 (control characters as \xNN); the
// form typed_change accepts back when it holds no control character.
std::string value_shown(const link::UnitSettings& settings, link::Code setting);

// Words from a file or a command line quoted in a refusal (a column's name,
// a key, a host): UTF-8, a byte that is none shown as U+FFFD, control
// characters as \xNN, so that a file cannot move the cursor of the terminal
// that shows the refusal.
std::string shown_input(std::string_view utf8);
std::string shown_input(const QString& text);

// Changes from a JSON object of settings (an export's "settings" member, or a
// bare object): every key present is written; DYNAMIC_IP, being read-only, is
// skipped. Flags are true or false, as export writes them; texts are held
// texts. Refused with the reason for the first key or value that does not
// fit, or a setting given twice (in two cases of its key).
// With unfit_identity, an identity setting (MAC, STATIC_IP, HOSTNAME) whose
// value does not fit is left out and its refusal put there instead: a
// document writes those to one unit at most, and is refused only there.
struct UnfitValue {
  link::Code setting{};
  ValueRefusal refusal;
};
Result<Changes, ValueRefusal> changes_from_json(const QJsonObject& object,
                                                std::vector<UnfitValue>* unfit_identity = nullptr);

inline constexpr const char* kMaskedPassword = "********";

}  // namespace veltra::fleet
