/*
 * Reads a JSON settings file into changes, taken from its "settings" object when present, else
 * from the whole top object. The source MAC then comes from a top-level "mac" string, or failing
 * that from a MAC change among the settings. Every refusal names the file.
 */
#include "fleet/settings_document.h"

#include <QJsonDocument>
#include <algorithm>
#include <iterator>

#include "fleet/text_file.h"

namespace veltra::fleet {
namespace {

using link::Code;

// Prefixes the refusal's text with the path and leaves the rest of the refusal as it was.
Refusal about(const std::string& path, Refusal refusal) {
  refusal.text = path + ": " + refusal.text;
  return refusal;
}

Result<QJsonObject, Refusal> parse_document(const std::string& path) {
  const auto text = read_text_file(path);
  if (!text) return fail(Refusal{text.error()});
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(*text), &parse);
  if (parse.error != QJsonParseError::NoError)
    return fail(Refusal{path + ": not JSON (" + parse.errorString().toStdString() + " at byte " +
                        std::to_string(parse.offset) + ")"});
  if (!doc.isObject()) return fail(Refusal{path + ": expected a JSON object"});
  return doc.object();
}

// The unit the document came from: its "mac", or else the MAC among its settings.
Result<void, Refusal> document_source(const std::string& path, const QJsonObject& top, SettingsDocument& out) {
  Changes macs;
  if (top.contains("mac") && top.value("mac").isString()) {
    // The "mac" text goes through the same typed parse as a MAC setting, so its format rules and
    // message match.
    auto source = typed_change(*link::find_setting(Code::MAC), top.value("mac").toString());
    if (!source) return fail(about(path, Refusal{"\"mac\": " + source.error().text}));
    macs.push_back(*source);
  } else if (top.contains("mac")) {
    return fail(Refusal{path + ": \"mac\" is not a string"});
  } else {
    std::copy_if(out.changes.begin(), out.changes.end(), std::back_inserter(macs),
                 [](const Change& c) { return c.info.code == Code::MAC; });
  }
  if (!macs.empty()) {
    // Applying the MAC changes to scratch settings and reading mac back converts them without a
    // separate parser.
    link::UnitSettings scratch;
    apply_changes(scratch, macs);
    out.sourceMac = scratch.mac;
  }
  return {};
}

}  // namespace

Result<SettingsDocument, Refusal> document_from_file(const std::string& path) {
  const auto top = parse_document(path);
  if (!top) return fail(top.error());
  QJsonObject settings = *top;
  // With no "settings" key, the whole top object is taken as the settings.
  if (top->contains("settings")) {
    if (!top->value("settings").isObject()) return fail(Refusal{path + ": \"settings\" is not an object"});
    settings = top->value("settings").toObject();
  }
  SettingsDocument document;
  auto changes = changes_from_json(settings);
  if (!changes) return fail(about(path, changes.error()));
  document.changes = std::move(*changes);
  // This runs after the changes are parsed, because without a top-level "mac" the source MAC is
  // looked for among those changes.
  if (auto source = document_source(path, *top, document); !source) return fail(source.error());
  return document;
}

}  // namespace veltra::fleet
