/*
 * Reads host lists into UnitTargets and writes them back. read_host_lines splits each line into
 * words and hands them to targets_from_words. host_list_targets runs check_hosts over the result,
 * and read_host_list does both for a file read through read_input_file. check_host refuses host
 * texts that look like IPv4 but are not in strict dotted form.
 */
#include "fleet/input/host_list.h"

#include <QHostAddress>
#include <algorithm>
#include <sstream>

#include "fleet/input/value_input.h"
#include "link/core/hex.h"

namespace veltra::fleet {
namespace {

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

void read_host_lines(const std::string& text, std::vector<UnitTarget>& targets) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // A '#' anywhere drops the rest of its line, so hosts written before a comment on the same
    // line still count.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    // A line may carry several hosts split by blanks or commas.
    for (char& c : line)
      if (c == ',' || c == '\t') c = ' ';
    std::istringstream in_line(line);
    std::vector<std::string> words;
    for (std::string word; in_line >> word;) words.push_back(trimmed(word));
    // A MAC belongs to the host before it on its own line only.
    for (UnitTarget& t : targets_from_words(words)) targets.push_back(std::move(t));
  }
}

Result<std::vector<UnitTarget>> host_list_targets(const std::string& text, const std::string& name) {
  std::vector<UnitTarget> targets;
  read_host_lines(text, targets);
  if (auto checked = check_hosts(targets); !checked) return fail(name + ": " + checked.error());
  return targets;
}

Result<std::vector<UnitTarget>> read_host_list(const InputPath& file) {
  const auto text = read_input_file(file, kHostList);
  if (!text) return fail(text.error());
  return host_list_targets(*text, file.name);
}

Result<void> check_host(const std::string& host) {
  const QString text = QString::fromStdString(host).trimmed();
  // The resolver reads 010.0.0.1 as 8.0.0.1 and 127.1 as 127.0.0.1; a person
  // may mean something else, so only the one form everybody reads alike passes.
  const bool digits_and_dots =
      !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
  const bool ipv4_literal = QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol;
  if ((digits_and_dots || ipv4_literal) && !link::parse_ipv4(text.toStdString()))
    return fail(shown_input(host) + ": not a dotted IPv4 address (four numbers 0 to 255, without leading zeros)");
  return {};
}

Result<void> check_hosts(const std::vector<UnitTarget>& targets) {
  for (const UnitTarget& t : targets)
    if (!t.host.empty())
      if (auto checked = check_host(t.host); !checked) return checked;
  return {};
}

std::string host_list_text(const std::string& comment, const std::vector<UnitTarget>& targets) {
  // The comment line starts with '#', so read_host_lines skips it when the list is read again.
  std::string text = "# " + comment + "\n";
  for (const auto& t : targets) text += target_text(t) + "\n";
  return text;
}

}  // namespace veltra::fleet
