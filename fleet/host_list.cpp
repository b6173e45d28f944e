#include "fleet/host_list.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>
#include <algorithm>
#include <set>
#include <sstream>

#include "link/core/hex.h"

namespace veltra::fleet {
namespace {

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

QString qpath(const std::string& path) { return QString::fromStdString(path); }

}  // namespace

void read_host_lines(const std::string& text, std::vector<std::string>& hosts) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    // A line may carry several hosts split by blanks or commas.
    for (char& c : line)
      if (c == ',' || c == '\t') c = ' ';
    std::istringstream words(line);
    std::string host;
    while (words >> host) hosts.push_back(trimmed(host));
  }
}

Result<void> check_host(const std::string& host) {
  const QString text = QString::fromStdString(host).trimmed();
  // The resolver reads 010.0.0.1 as 8.0.0.1 and 127.1 as 127.0.0.1; a person
  // may mean something else, so only the one form everybody reads alike passes.
  const bool digits_and_dots =
      !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
  const bool ipv4_literal = QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol;
  if ((digits_and_dots || ipv4_literal) && !link::parse_ipv4(text.toStdString()))
    return fail(host + ": not a dotted IPv4 address (four numbers 0 to 255, without leading zeros)");
  return {};
}

std::vector<std::string> unique_hosts(const std::vector<std::string>& hosts) {
  std::vector<std::string> unique;
  std::set<std::string> seen;
  for (const auto& h : hosts)
    if (seen.insert(h).second) unique.push_back(h);
  return unique;
}

Result<void> check_host_list_writable(const std::string& path) {
  if (QFileInfo(qpath(path)).isDir()) return fail("cannot write the host list " + path + ": it is a folder");
  // Opening makes a scratch file beside the path, which cancelling removes:
  // the folder takes new files, and what stands at the path is left alone.
  QSaveFile file(qpath(path));
  if (!file.open(QIODevice::WriteOnly))
    return fail("cannot write the host list " + path + ": " + file.errorString().toStdString());
  file.cancelWriting();
  file.commit();
  return {};
}

std::string host_list_text(const std::string& comment, const std::vector<std::string>& hosts) {
  std::string text = "# " + comment + "\n";
  for (const auto& h : hosts) text += h + "\n";
  return text;
}

}  // namespace veltra::fleet
