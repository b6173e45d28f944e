/*
 * Turns a settings document's text into a SettingsDocument. document_from_file reads the file
 * within the kSettingsDocument bound and passes the text to document_from_text. That function
 * parses it with Qt, refuses what strict_json_fault finds, checks the optional "format" and
 * "version", and takes the "settings" member (or else the whole object) as the settings. It then
 * converts them with changes_from_json and finally works out the source MAC. Every refusal starts
 * with the path, so the message names the file, and identity_rule turns the source MAC and the
 * unfit identity values into the rule for where identity settings may go.
 */
#include "fleet/input/settings_document.h"

#include <QJsonDocument>
#include <algorithm>
#include <iterator>

#include "fleet/input/strict_json.h"

namespace veltra::fleet {
namespace {

using link::Code;

// Only the text gains the path prefix; the refusal's harms_units flag is kept as it came.
ValueRefusal about(const std::string& path, ValueRefusal refusal) {
  refusal.text = path + ": " + refusal.text;
  return refusal;
}

Result<QJsonObject, ValueRefusal> parse_document(const std::string& text, const std::string& path) {
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parse);
  if (parse.error != QJsonParseError::NoError)
    return fail(ValueRefusal{path + ": not JSON (" + parse.errorString().toStdString() + " at byte " +
                             std::to_string(parse.offset) + ")"});
  // The strict scan runs only once Qt has accepted the text, because strict_json_fault relies on
  // well-formed JSON and does not check its syntax itself.
  if (const auto fault = strict_json_fault(text)) {
    if (fault->kind == JsonFault::Kind::RawControl)
      return fail(ValueRefusal{path + ": not JSON: the control character " + fault->text +
                               " stands unescaped in a string (JSON writes it as \\u00NN)"});
    // The reader keeps the last of two; the writer may have meant the first.
    const link::Setting* setting = setting_named(fault->text);
    return fail(ValueRefusal{path + ": " +
                             (setting ? std::string(setting->key) : "\"" + shown_input(fault->text) + "\"") +
                             " is given twice"});
  }
  // A top-level array or scalar parses as JSON but is refused here.
  if (!doc.isObject()) return fail(ValueRefusal{path + ": expected a JSON object"});
  return doc.object();
}

// A document that says it is another kind, or a later version of ours, is not
// read as if it were this one.
Result<void, ValueRefusal> check_format(const std::string& path, const QJsonObject& top) {
  if (top.contains("format") && top.value("format") != QJsonValue(QStringLiteral("veltra-settings")))
    return fail(ValueRefusal{path + ": \"format\" is not \"veltra-settings\": not a veltra settings document"});
  if (top.contains("version") && top.value("version") != QJsonValue(1))
    return fail(ValueRefusal{path + ": \"version\" is not 1, the only version this veltra reads"});
  return {};
}

// The unit the document came from: its "mac", or else the MAC among its settings.
Result<void, ValueRefusal> document_source(const std::string& path, const QJsonObject& top, SettingsDocument& out) {
  Changes macs;
  // An explicit "mac" member takes precedence over any MAC among the settings, even when the two
  // differ.
  if (top.contains("mac") && top.value("mac").isString()) {
    // The member is checked like a typed MAC, so a bad one is refused as path: "mac": and the
    // reason.
    auto source = typed_change(*link::find_setting(Code::MAC), top.value("mac").toString());
    if (!source) return fail(about(path, ValueRefusal{"\"mac\": " + source.error().text}));
    macs.push_back(*source);
  } else if (top.contains("mac")) {
    return fail(ValueRefusal{path + ": \"mac\" is not a string"});
  } else {
    // Here the MAC comes from the converted changes; an unfit MAC was moved to unfit_identity
    // rather than into changes, so such a document ends with no source_mac.
    std::copy_if(out.changes.begin(), out.changes.end(), std::back_inserter(macs),
                 [](const Change& c) { return c.info.code == Code::MAC; });
  }
  if (!macs.empty()) {
    // Applying the MAC changes to blank settings decodes the text into a link::Mac the same way
    // writing it to a unit would.
    link::UnitSettings scratch;
    apply_changes(scratch, macs);
    out.source_mac = scratch.mac;
  }
  return {};
}

}  // namespace

Result<SettingsDocument, ValueRefusal> document_from_file(const InputPath& file) {
  const auto text = read_input_file(file, kSettingsDocument);
  // The read refusal already names the file, so it is passed on as it is.
  if (!text) return fail(ValueRefusal{text.error()});
  return document_from_text(*text, file.name);
}

Result<SettingsDocument, ValueRefusal> document_from_text(const std::string& text, const std::string& path) {
  const auto top = parse_document(text, path);
  if (!top) return fail(top.error());
  if (auto format = check_format(path, *top); !format) return fail(format.error());
  // Without a "settings" member the top object itself is read as the settings.
  QJsonObject settings = *top;
  if (top->contains("settings")) {
    if (!top->value("settings").isObject()) return fail(ValueRefusal{path + ": \"settings\" is not an object"});
    settings = top->value("settings").toObject();
  }
  SettingsDocument document;
  auto changes = changes_from_json(settings, &document.unfit_identity);
  if (!changes) return fail(about(path, changes.error()));
  for (UnfitValue& unfit : document.unfit_identity) unfit.refusal = about(path, unfit.refusal);
  document.changes = std::move(*changes);
  // This runs last because, without a "mac" member, the source is taken from document.changes,
  // which must be set first.
  if (auto source = document_source(path, *top, document); !source) return fail(source.error());
  return document;
}

IdentityRule identity_rule(const SettingsDocument& document) {
  IdentityRule rule{false, document.source_mac, {}, {}};
  for (const UnfitValue& unfit : document.unfit_identity) rule.unfit.push_back(unfit.setting);
  // Only the first unfit value's reason is kept, and it stands for all of them.
  if (!document.unfit_identity.empty()) rule.unfit_reason = document.unfit_identity.front().refusal.text;
  return rule;
}

}  // namespace veltra::fleet
