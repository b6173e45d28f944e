/*
 * Builds the plain-text help from the same command table. main_help lists every command with its
 * summary, the exit codes and the tool options. command_help gives one command's usage lines,
 * description, options and parts. synopsis_words splits a synopsis without breaking bracketed
 * groups. wrapped_synopsis and wrapped_text keep lines within 80 columns, and options_block puts
 * each help text in one column.
 */
#include "cli/help_text.h"

#include <algorithm>

namespace veltra::cli {

// depth counts open brackets and parentheses, so spaces inside them do not split: "[-o PATH] FILE"
// gives [-o PATH] and FILE. Repeated spaces give no empty words.
std::vector<std::string> synopsis_words(const std::string& synopsis) {
  std::vector<std::string> words;
  std::string word;
  int depth = 0;
  for (char c : synopsis) {
    if (c == '[' || c == '(') ++depth;
    if (c == ']' || c == ')') --depth;
    if (c == ' ' && depth == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    word += c;
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

namespace {

constexpr std::size_t kWidth = 80;

// The synopsis after prefix, broken so no line passes the width; later lines
// stand under the first operand.
std::string wrapped_synopsis(const std::string& prefix, const std::string& synopsis) {
  const auto words = synopsis_words(synopsis);
  // A synopsis with no words gives the prefix alone, trailing space included.
  if (words.empty()) return prefix;
  std::string out = prefix + words.front();
  // The indent puts continuation words under the first operand: prefix "usage: veltra " is 14
  // characters, and with first word get the indent is 18 spaces.
  const std::string indent(prefix.size() + words.front().size() + 1, ' ');
  std::size_t column = out.size();
  for (std::size_t i = 1; i < words.size(); ++i) {
    // A word that would pass column 80 starts a new line; a word wider than that still goes on and
    // runs past the width.
    if (column + 1 + words[i].size() > kWidth) {
      out += "\n" + indent + words[i];
      column = indent.size() + words[i].size();
    } else {
      out += " " + words[i];
      column += 1 + words[i].size();
    }
  }
  return out;
}

// Text broken between words at the width.
std::string wrapped_text(const std::string& text) {
  std::string out, line;
  std::size_t start = 0;
  // Splits on single spaces only, so newlines inside the text stay within words and are counted in
  // the line's length.
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // A word moves down only when the line already holds one, so a first word wider than 80 stays
    // where it is.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line;
}

// "-o, --output PATH"
std::string option_label(const OptionEntry& option) {
  return (option.alias.empty() ? "" : option.alias + ", ") + option.name +
         (option.value.empty() ? "" : " " + option.value);
}

// "Exit codes: 0 success, 1 failure ..., 130 stopped by Ctrl-C."
std::string exit_codes_sentence() {
  std::string out = "Exit codes:";
  const auto& codes = tool().exit_codes;
  for (std::size_t i = 0; i < codes.size(); ++i)
    out += " " + std::to_string(codes[i].first) + " " + codes[i].second + (i + 1 < codes.size() ? "," : ".");
  return out;
}

std::string options_block(const std::vector<OptionEntry>& options, const std::string& indent) {
  std::size_t width = 0;
  // The widest label sets the column: with labels of 10 and 17 characters, each help starts 19
  // characters after the indent.
  for (const auto& o : options) width = std::max(width, option_label(o).size());
  std::string out;
  for (const auto& o : options) {
    const std::string label = option_label(o);
    out += indent + label + std::string(width - label.size() + 2, ' ') + o.help + "\n";
  }
  return out;
}

std::string indented(const std::string& text, const std::string& first, const std::string& rest) {
  std::string out = first;
  for (char c : text) {
    out += c;
    // rest follows every newline, a trailing one too, so a text ending in a newline ends with the
    // indent.
    if (c == '\n') out += rest;
  }
  return out;
}

std::string usage_lines(const CommandEntry& command) {
  std::string out;
  for (const auto& synopsis : synopses(command))
    out += wrapped_synopsis(out.empty() ? "usage: veltra " : "       veltra ", synopsis) + "\n";
  return out;
}

}  // namespace

std::vector<std::string> synopses(const CommandEntry& command) {
  std::vector<std::string> out = command.usage;
  // A command's own usage lines come first, then each part's in table order.
  for (const auto& part : command.parts) out.insert(out.end(), part.usage.begin(), part.usage.end());
  return out;
}

std::string main_help() {
  const ToolEntry& t = tool();
  std::string out = "usage: " + t.usage + "\n" + t.description + "\n";
  std::size_t width = 0;
  for (const auto& c : commands()) width = std::max(width, c.name.size());
  for (const auto& c : commands())
    out += "  " + c.name + std::string(width - c.name.size() + 3, ' ') + c.summary + "\n";
  out += t.conventions + "\n" + wrapped_text(exit_codes_sentence()) + "\n";
  out += options_block(t.options, "  ");
  out.pop_back();  // the console ends the last line
  return out;
}

std::string command_help(const CommandEntry& command) {
  std::string out = usage_lines(command);
  if (!command.description.empty()) out += command.description + "\n";
  out += options_block(all_options(command), "  ");
  for (const auto& part : command.parts) {
    constexpr std::size_t kColumn = 8;
    // Part names are padded to an 8-column field; a name of 7 or more characters gets one space,
    // so a 10-character name runs to column 11.
    const std::string name = part.name + std::string(kColumn - std::min(kColumn - 1, part.name.size()), ' ');
    // Continuation lines of a part's description start at column 8, under its first line, and the
    // part's options are indented 10.
    out += indented(part.description, name, std::string(kColumn, ' ')) + "\n";
    out += options_block(part.options, std::string(kColumn + 2, ' '));
  }
  if (!command.notes.empty()) out += command.notes + "\n";
  out.pop_back();  // the console ends the last line
  return out;
}

}  // namespace veltra::cli
