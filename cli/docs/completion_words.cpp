/*
 * Derives the word lists the completion scripts offer from the command table and the setting
 * table; each function walks a table in its order, and joined turns a list into the text a script
 * needs.
 */
#include "cli/docs/completion_words.h"

#include "link/core/codes.h"

namespace veltra::cli::docs {

std::vector<Completable> completables() {
  std::vector<Completable> out;
  for (const auto& command : commands()) {
    // A command with parts is offered only through its parts, each as the command name, a space
    // and the part name; entry points at the table's own entry.
    if (command.parts.empty()) out.push_back({command.name, &command});
    for (const auto& part : command.parts) out.push_back({command.name + " " + part.name, &part});
  }
  return out;
}

std::vector<std::string> operand_kinds(const CommandEntry& command) {
  std::vector<std::string> out;
  for (Completion kind : command.operands) {
    // Host goes to the front wherever it stands among the operands, because its completion can
    // replace words offered before it.
    if (kind == Completion::Host) out.insert(out.begin(), "host");
    if (kind == Completion::File) out.push_back("file");
    if (kind == Completion::Directory) out.push_back("directory");
    if (kind == Completion::Setting) out.push_back("setting");
  }
  return out;
}

std::vector<std::string> option_words(const CommandEntry& command) {
  std::vector<std::string> out;
  for (const auto& spec : option_specs(command)) {
    out.push_back(spec.name);
    if (!spec.alias.empty()) out.push_back(spec.alias);
  }
  return out;
}

std::vector<std::string> writable_setting_names() {
  std::vector<std::string> out;
  for (const auto& info : link::settings_in_write_order()) out.emplace_back(info.key);
  return out;
}

std::vector<std::string> flag_setting_names() {
  std::vector<std::string> out;
  for (const auto& info : link::settings_in_write_order())
    if (info.kind == link::ValueKind::Flag) out.emplace_back(info.key);
  return out;
}

std::string joined(const std::vector<std::string>& words, const std::string& separator) {
  std::string out;
  // The separator goes before every word but the first: {"a", "b"} with " | " gives "a | b".
  for (const auto& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

}  // namespace veltra::cli::docs
