/*
 * Builds the roff source of the section 1 page as one string. veltra_man_page writes the fixed
 * header and sections, then walks commands() through command_section. command_section combines
 * synopsis_lines, paragraph and options_list for the command and each of its parts. All table text
 * goes through roff or roff_unbroken before it enters the page. unit_command_names and
 * unit_options fill the shared UNIT OPTIONS section, which each unit command's section points to.
 */
#include "cli/docs/man_page.h"

#include "cli/command_table.h"
#include "cli/docs/roff.h"
#include "cli/help_text.h"

namespace veltra::cli::docs {
namespace {

// Writes one tagged paragraph per option: alias and name in bold, the value in italics, then the
// help as the body, as in -o, --output PATH.
std::string option_tag(const OptionEntry& option) {
  std::string out = ".TP\n";
  if (!option.alias.empty()) out += "\\fB" + roff(option.alias) + "\\fR, ";
  out += "\\fB" + roff(option.name) + "\\fR";
  if (!option.value.empty()) out += " \\fI" + roff(option.value) + "\\fR";
  return out + "\n" + roff(option.help) + "\n";
}

std::string options_list(const std::vector<OptionEntry>& options) {
  std::string out;
  for (const auto& option : options) out += option_tag(option);
  return out;
}

// Lines that begin with spaces stay lines of their own (an example); the
// others are filled into paragraphs.
std::string paragraph(const std::string& text) {
  // An empty text gives no .PP at all, so a command without notes adds nothing.
  if (text.empty()) return {};
  std::string out = ".PP\n";
  std::size_t start = 0;
  // The <= matters when the text ends in a newline: for "a\n", start reaches 2 == size, find fails
  // and one empty line is added. For "a", start becomes 2 > 1 and the loop ends after the single
  // line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    out += roff(line) + "\n";
    // .br ends an indented line right there, so the next line is not filled onto it.
    if (!line.empty() && line.front() == ' ') out += ".br\n";
    start = end + 1;
  }
  return out;
}

// Each synopsis starts a line; a long one goes on under its first operand's
// indent, ragged rather than stretched to the margin.
std::string synopsis_lines(const CommandEntry& command) {
  // .ad l makes lines ragged and .in +4n indents all of them. Each synopsis's .ti -4n pulls its
  // first line back, so continuations hang four ens in. The closing .in and .ad restore both
  // settings.
  std::string out = ".PP\n.ad l\n.in +4n\n";
  for (const auto& synopsis : synopses(command)) {
    // The command (and the part of it) in bold, the rest as written.
    const std::size_t named = command.parts.empty() ? 1 : 2;
    const auto words = synopsis_words(synopsis);
    out += ".ti -4n\n\\fBveltra";
    // synopsis_words keeps a bracketed group such as [-o PATH] as one word, and roff_unbroken
    // stops it from breaking across lines.
    for (std::size_t i = 0; i < words.size(); ++i) out += (i == named ? "\\fR " : " ") + roff_unbroken(words[i]);
    out += "\\fR\n.br\n";
  }
  return out + ".in\n.ad\n";
}

std::string command_section(const CommandEntry& command) {
  std::string out = ".SS " + roff(command.name) + "\n";
  out += synopsis_lines(command);
  out += paragraph(command.description);
  out += options_list(command.options);
  for (const auto& part : command.parts) {
    // Each part is a tagged paragraph, and its own options nest under it between .RS and .RE.
    out += ".TP\n.B " + roff(part.name) + "\n" + roff(part.description) + "\n";
    if (!part.options.empty()) out += ".RS\n" + options_list(part.options) + ".RE\n";
  }
  if (command.unit_command)
    out += ".PP\nIt also takes the options of every unit command (see\n.BR \"UNIT OPTIONS\" ).\n";
  out += paragraph(command.notes);
  return out;
}

std::string unit_command_names() {
  std::string out;
  for (const auto& c : commands())
    if (c.unit_command) out += (out.empty() ? "" : ", ") + c.name;
  return out;
}

}  // namespace

std::string veltra_man_page(const std::string& version) {
  const ToolEntry& t = tool();
  std::string out;
  out += ".\\\" Made from the command table of " + t.name + "; edit the table, not this page.\n";
  // The date field stays empty; the next field carries the tool name and the version passed in.
  out += ".TH VELTRA 1 \"\" \"" + roff(t.name + " " + version) + "\" \"User Commands\"\n";
  // .nh turns off hyphenation for the rest of the page.
  out += ".nh\n";
  out += ".SH NAME\n" + roff(t.name) + " \\- " + roff(t.summary) + "\n";
  out += ".SH SYNOPSIS\n\\fBveltra\\fR \\fICOMMAND\\fR [\\fIARGS\\fR]\n.br\n";
  out += "\\fBveltra\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR\n.br\n";
  out += "\\fBveltra\\fR [\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR]\n";
  out += ".SH DESCRIPTION\n" + paragraph(t.description) + paragraph(t.conventions);
  out += ".SH COMMANDS\n";
  for (const auto& command : commands()) out += command_section(command);
  out += ".SH \"UNIT OPTIONS\"\nThe commands " + roff(unit_command_names()) + " also take:\n";
  out += options_list(unit_options());
  out += ".SH OPTIONS\n";
  // --help is built here in the same tag layout, separately from t.options.
  out += option_tag({"--help", "-h", "", "the commands; after a command, that command's synopsis and options"});
  out += options_list(t.options);
  out += ".SH \"EXIT STATUS\"\n";
  // Each exit code becomes a bold tag with its meaning as the body.
  for (const auto& [code, meaning] : t.exit_codes)
    out += ".TP\n.B " + std::to_string(code) + "\n" + roff(meaning) + "\n";
  out += ".SH \"SEE ALSO\"\n.BR veltra\\-setup (1),\n.BR veltra\\-sim (1)\n";
  return out;
}

}  // namespace veltra::cli::docs
