/*
 * Produces the zsh script as one string. The fixed helper functions get the setting names spliced
 * in. Then _veltra offers the commands at the first word, removes the command word (and the wsf
 * part word) from words, and dispatches through a case. That case has one branch per
 * completables() entry, each built by command_branch from option_spec and operand_spec. spec_text
 * escapes all table text placed inside single quotes, and value_action picks the completer for an
 * option's value.
 */
#include "cli/docs/zsh_completion.h"

#include "cli/command_table.h"
#include "cli/docs/completion_words.h"

namespace veltra::cli::docs {
namespace {

// Inside a single-quoted _arguments spec: the quote itself, and the brackets
// and colons that end its parts.
std::string spec_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') {
      // A quote cannot be escaped inside single quotes, so it closes the string, adds an escaped
      // quote and reopens it: it's becomes it'\''s.
      out += "'\\''";
    } else {
      // Brackets end the help part of a spec and colons separate its message from its action, so
      // both are backslashed, and so is a backslash.
      if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

std::string value_action(Completion kind) {
  switch (kind) {
    case Completion::File: return "_files";
    case Completion::Directory: return "_files -/";
    case Completion::Host: return "_hosts";
    case Completion::Interface: return "_veltra_interfaces";
    // Setting and Nothing fall through to a single space, which is an empty action: zsh shows the
    // value's message and offers no candidates.
    case Completion::Setting:
    case Completion::Nothing: break;
  }
  return " ";
}

// Every option may be given more than once (hosts and addresses add up; a
// repeated value counts last), so each stays on offer.
std::string option_spec(const OptionEntry& option) {
  // The brace group such as {-o,--output} sits outside the quotes, so zsh expands it into one spec
  // per name, each with the leading '*' and the help.
  std::string names = option.alias.empty() ? option.name : "{" + option.alias + "," + option.name + "}";
  std::string out = "'*'" + names + "'[" + spec_text(option.help) + "]";
  // An option that takes a value adds :MESSAGE:ACTION; a PATH value completed by files ends in
  // :PATH:_files.
  if (!option.value.empty()) out += ":" + spec_text(option.value) + ":" + value_action(option.completes);
  return out + "'";
}

std::string operand_spec(const CommandEntry& command) {
  const auto kinds = operand_kinds(command);
  // A command with no operand kinds gets no operand spec; otherwise the kind words follow
  // _veltra_operands as its arguments.
  return kinds.empty() ? "" : "'*: :_veltra_operands " + joined(kinds) + "'";
}

std::string command_branch(const std::string& pattern, const CommandEntry& command) {
  std::vector<std::string> specs;
  for (const auto& option : all_options(command)) specs.push_back(option_spec(option));
  // '(- *)' shuts out all other options and operands once -h or --help is given. The apostrophe in
  // command's uses the same close, escape and reopen that spec_text applies.
  specs.push_back("'(- *)'{-h,--help}'[this command'\\''s synopsis and options]'");
  if (const std::string operands = operand_spec(command); !operands.empty()) specs.push_back(operands);
  // -S stops option completion after --. The specs are joined with line continuations, and ;; ends
  // the case branch.
  return "    " + pattern + ")\n      _arguments -S \\\n        " + joined(specs, " \\\n        ") + " ;;\n";
}

std::string described(const std::vector<CommandEntry>& entries, const std::string& indent) {
  std::string out;
  for (const auto& c : entries) {
    // Each entry becomes 'name:summary', the form _describe reads, with any colon inside either
    // text escaped by spec_text.
    out += indent + "'" + spec_text(c.name) + ":" + spec_text(c.summary) + "'\n";
  }
  return out;
}

std::string tool_options() {
  std::string out;
  // Each tool option gets a leading space, so the options follow -h on the compadd line.
  for (const auto& o : tool().options) out += " " + o.name;
  return out;
}

}  // namespace

std::string zsh_completion() {
  const CommandEntry& wsf = command_entry("wsf");
  // Once a command is chosen, the script shifts words and decrements CURRENT. Each branch's
  // _arguments then sees its command as the word being completed after. In _veltra_settings, (#i)
  // makes the flag names match in any case before the =.
  std::string out =
      "#compdef veltra\n"
      "# zsh completion for veltra. Made from the tool's command table; edit the\n"
      "# table, not this file.\n"
      "\n"
      "_veltra_interfaces() {\n"
      "  local -a names=(all /sys/class/net/*(N:t))\n"
      "  _wanted interfaces expl adapter compadd -a names\n"
      "}\n"
      "\n"
      "# KEY=VALUE: the names of the writable settings, in any case, and on/off for flags.\n"
      "_veltra_settings() {\n"
      "  local expl\n"
      "  if compset -P '(#i)(" +
      joined(flag_setting_names(), "|") +
      ")='; then\n"
      "    _wanted values expl 'on or off' compadd on off\n"
      "  elif compset -P '*='; then\n"
      "    _message value\n"
      "  else\n"
      "    local -a names=(" +
      joined(writable_setting_names()) +
      ")\n"
      "    _wanted settings expl setting compadd -S = -M 'm:{a-z}={A-Z}' -a names\n"
      "  fi\n"
      "}\n"
      "\n"
      "_veltra_operands() {\n"
      "  local -a alternatives\n"
      "  local kind\n"
      "  for kind; do\n"
      "    case $kind in\n"
      "      host) alternatives+=('hosts:host:_hosts') ;;\n"
      "      file) alternatives+=('files:file:_files') ;;\n"
      "      directory) alternatives+=('directories:directory:_files -/') ;;\n"
      "      setting) alternatives+=('settings:setting:_veltra_settings') ;;\n"
      "    esac\n"
      "  done\n"
      "  _alternative $alternatives\n"
      "}\n"
      "\n"
      "_veltra() {\n"
      "  if (( CURRENT == 2 )); then\n"
      "    local -a commands=(\n" +
      described(commands(), "      ") +
      "    )\n"
      "    _describe -t commands 'veltra command' commands\n"
      "    [[ $PREFIX == -* ]] && compadd -- --help -h" +
      tool_options() +
      "\n"
      "    return\n"
      "  fi\n"
      "  local command=$words[2]\n"
      "  shift words; (( CURRENT-- ))\n"
      "  if [[ $command == wsf ]]; then\n"
      "    if (( CURRENT == 2 )); then\n"
      "      local -a parts=(\n" +
      described(wsf.parts, "        ") +
      "      )\n"
      "      _describe -t commands 'wsf command' parts\n"
      "      return\n"
      "    fi\n"
      "    command+=\" $words[2]\"\n"
      "    shift words; (( CURRENT-- ))\n"
      "  fi\n"
      "  case $command in\n";
  // Each pattern is matched literally against $command, which for wsf holds the command and its
  // part joined by one space.
  for (const auto& c : completables()) out += command_branch("'" + c.words + "'", *c.entry);
  out +=
      "  esac\n"
      "}\n"
      "\n"
      "_veltra \"$@\"\n";
  return out;
}

}  // namespace veltra::cli::docs
