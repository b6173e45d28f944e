/*
 * Builds the bash completion script as one string from the command table and the setting table.
 * The fixed text holds helper functions and the dispatch on the first word, where wsf takes a
 * second word so that a part is matched as "wsf build". command_branch writes one case arm per
 * command or part, with the options whose values it can complete, the option words and the operand
 * kinds. At completion time the script offers options for a word that starts with "-" and
 * otherwise completes each operand kind in turn.
 */
#include "cli/docs/bash_completion.h"

#include <algorithm>
#include <map>

#include "cli/command_table.h"
#include "cli/docs/completion_words.h"

namespace veltra::cli::docs {
namespace {

// What completes an option's value; nothing (a number, an address) ends the
// completion with no words offered.
std::string value_action(Completion kind) {
  // An empty action makes command_branch write a bare "return", so after such an option no words
  // are offered.
  switch (kind) {
    case Completion::File: return "_filedir";
    case Completion::Directory: return "_filedir -d";
    case Completion::Host: return "_known_hosts_real -- \"$cur\"";
    case Completion::Interface: return "_veltra_interfaces";
    case Completion::Setting:
    case Completion::Nothing: break;
  }
  return "";
}

// Host completion may replace the words offered before it, so it goes first;
// files include directories.
std::string operand_words(const CommandEntry& command) {
  // operand_kinds already puts host first; when files are offered, directory is dropped because
  // _filedir lists directories too.
  std::vector<std::string> kinds = operand_kinds(command);
  const bool files = std::find(kinds.begin(), kinds.end(), "file") != kinds.end();
  if (files) std::erase(kinds, "directory");
  return joined(kinds);
}

std::string command_branch(const std::string& pattern, const CommandEntry& command) {
  // Grouping by action gives options completed alike one shared case arm; the std::map orders the
  // arms by action text, the empty action first.
  std::map<std::string, std::vector<std::string>> by_action;  // action -> option words
  for (const auto& option : all_options(command)) {
    // Options that take no value are skipped, since the word after them is another option or an
    // operand, not a value.
    if (option.value.empty()) continue;
    auto& words = by_action[value_action(option.completes)];
    words.push_back(option.name);
    if (!option.alias.empty()) words.push_back(option.alias);
  }
  std::string out = "        " + pattern + ")\n";
  if (!by_action.empty()) {
    out += "            case $prev in\n";
    for (const auto& [action, words] : by_action)
      out += "                " + joined(words, " | ") + ") " + (action.empty() ? "" : action + "; ") + "return ;;\n";
    out += "            esac\n";
  }
  out += "            options='" + joined(option_words(command)) + "'\n";
  out += "            operands='" + operand_words(command) + "'\n";
  return out + "            ;;\n";
}

std::string command_words(const std::vector<CommandEntry>& entries, const std::vector<OptionEntry>& options) {
  std::vector<std::string> words;
  for (const auto& c : entries) words.push_back(c.name);
  // The order is commands, then --help and -h, then the tool's own options; given wsf's parts and
  // no options it yields the words that may follow "wsf".
  words.insert(words.end(), {"--help", "-h"});
  for (const auto& o : options) words.push_back(o.name);
  return joined(words);
}

}  // namespace

std::string bash_completion() {
  const CommandEntry& wsf = command_entry("wsf");
  // _init_completion -n = keeps KEY=VALUE as one word in cur; setting names are offered in upper
  // case against the word upper-cased, so a name typed in any case completes.
  std::string out =
      "# bash completion for veltra                              -*- shell-script -*-\n"
      "# Made from the tool's command table; edit the table, not this file.\n"
      "\n"
      "_veltra_interfaces()\n"
      "{\n"
      "    COMPREPLY=($(compgen -W \"all $(command ls /sys/class/net 2>/dev/null)\" -- \"$cur\"))\n"
      "}\n"
      "\n"
      "# KEY=VALUE: the names of the writable settings, in any case, and on/off for flags.\n"
      "_veltra_settings()\n"
      "{\n"
      "    if [[ $cur == *=* ]]; then\n"
      "        local key=${cur%%=*} value=${cur#*=} prefix=\n"
      "        case ${key^^} in\n"
      "            " +
      joined(flag_setting_names(), " | ") +
      ") ;;\n"
      "            *) return ;;\n"
      "        esac\n"
      "        # Where \"=\" breaks words, bash replaces only what follows it.\n"
      "        [[ $COMP_WORDBREAKS == *=* ]] || prefix=$key=\n"
      "        COMPREPLY+=($(compgen -P \"$prefix\" -W 'on off' -- \"$value\"))\n"
      "        return\n"
      "    fi\n"
      "    COMPREPLY+=($(compgen -S = -W '" +
      joined(writable_setting_names()) +
      "' -- \"${cur^^}\"))\n"
      "    [[ ${COMPREPLY[*]} == *=* ]] && compopt -o nospace\n"
      "}\n"
      "\n"
      "_veltra()\n"
      "{\n"
      "    local cur prev words cword\n"
      "    _init_completion -n = || return\n"
      "\n"
      "    if ((cword == 1)); then\n"
      "        COMPREPLY=($(compgen -W '" +
      command_words(commands(), tool().options) +
      "' -- \"$cur\"))\n"
      "        return\n"
      "    fi\n"
      "    local command=${words[1]} options operands kind\n"
      "    if [[ $command == wsf ]]; then\n"
      "        if ((cword == 2)); then\n"
      "            COMPREPLY=($(compgen -W '" +
      command_words(wsf.parts, {}) +
      "' -- \"$cur\"))\n"
      "            return\n"
      "        fi\n"
      "        command+=\" ${words[2]}\"\n"
      "    fi\n"
      "\n"
      "    case $command in\n";
  // Each pattern is quoted so that "wsf build" matches the command string the script joins with a
  // space.
  for (const auto& c : completables()) out += command_branch("\"" + c.words + "\"", *c.entry);
  out +=
      "        *) return ;;\n"
      "    esac\n"
      "\n"
      "    if [[ $cur == -* ]]; then\n"
      "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "        return\n"
      "    fi\n"
      "    for kind in $operands; do\n"
      "        case $kind in\n"
      "            host) _known_hosts_real -- \"$cur\" ;;\n"
      "            file) _filedir ;;\n"
      "            directory) _filedir -d ;;\n"
      "            setting) _veltra_settings ;;\n"
      "        esac\n"
      "    done\n"
      "} &&\n"
      "    complete -F _veltra veltra\n"
      "\n"
      "# ex: filetype=sh\n";
  return out;
}

}  // namespace veltra::cli::docs
