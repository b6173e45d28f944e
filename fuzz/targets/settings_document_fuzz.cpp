// Any text at all, read as a settings document. Whatever is refused is
// refused naming the file, in a text fit for a terminal; whatever is
// accepted, written back as an export writes it, is read again as the same
// changes from the same unit.
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fleet/input/settings_document.h"
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/shown_text.h"
#include "link/core/hex.h"
#include "link/net/latin1.h"

using namespace veltra;
using namespace veltra::fleet;

namespace {

const std::string kPath = "doc.json";

bool about_the_file(const ValueRefusal& refusal) {
  return refusal.text.rfind(kPath + ": ", 0) == 0 && fuzz::fit_to_show(refusal.text);
}

// Each setting's value as the unit would hold it.
std::map<link::Code, std::string> values(const Changes& changes) {
  std::map<link::Code, std::string> out;
  for (const Change& change : changes) {
    link::UnitSettings unit;
    apply_changes(unit, {change});
    out[change.info.code] = value_text(unit, change.info.code);
  }
  return out;
}

QByteArray exported(const SettingsDocument& document) {
  link::UnitSettings unit;
  apply_changes(unit, document.changes);
  QJsonObject settings;
  for (const Change& change : document.changes)
    settings.insert(net::from_latin1(change.info.key), value_json(unit, change.info.code));
  QJsonObject top;
  top.insert("format", "veltra-settings");
  top.insert("version", 1);
  if (document.source_mac) top.insert("mac", QString::fromStdString(link::format_mac(*document.source_mac)));
  top.insert("settings", settings);
  return QJsonDocument(top).toJson();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto document = document_from_text(text, kPath);
  if (!document) {
    FUZZ_CHECK(about_the_file(document.error()));
    return 0;
  }
  for (const UnfitValue& unfit : document->unfit_identity) FUZZ_CHECK(about_the_file(unfit.refusal));
  const IdentityRule rule = identity_rule(*document);
  FUZZ_CHECK(rule.unfit.size() == document->unfit_identity.size());

  const QByteArray written = exported(*document);
  const auto again = document_from_text(written.toStdString(), kPath);
  FUZZ_CHECK(again);
  FUZZ_CHECK(values(again->changes) == values(document->changes));
  FUZZ_CHECK(again->changes.size() == document->changes.size());
  FUZZ_CHECK(again->source_mac == document->source_mac);
  FUZZ_CHECK(again->unfit_identity.empty());
  return 0;
}
