// The registry of addresses that tests write by hand (loopback_registry.txt)
// against the tree: no two entries overlap, none reaches into the pool that
// loopback.h hands out at run time, and every loopback address written in
// tests/ and bench/ lies in an entry that names its file. So two tests can
// only meet on an address if the registry says so, and it never does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace veltra::tests {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = VELTRA_SOURCE_DIR;
constexpr std::uint32_t kPoolFirst = 0x7F800000u;  // 127.128.0.0, as loopback.cpp

struct Entry {
  std::uint32_t first = 0, last = 0;
  std::string text, kind;
  std::vector<std::string> holders;  // files, or folders ending in '/'
  int line = 0;
};

bool parse_address(const std::string& text, std::uint32_t& value) {
  std::istringstream in(text);
  value = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned octet = 0;
    char dot = '.';
    if (!(in >> octet) || octet > 255 || (i < 3 && (!(in >> dot) || dot != '.'))) return false;
    value = (value << 8) | octet;
  }
  return in.peek() == EOF;
}

// "A.B.C.D/N" as its first and last address.
bool parse_network(const std::string& text, std::uint32_t& first, std::uint32_t& last) {
  const auto slash = text.find('/');
  if (slash == std::string::npos || !parse_address(text.substr(0, slash), first)) return false;
  char* end = nullptr;
  const long length = std::strtol(text.c_str() + slash + 1, &end, 10);
  if (*end != '\0' || length < 8 || length > 32) return false;
  const std::uint32_t span = length == 32 ? 0 : 0xFFFFFFFFu >> length;
  if (first & span) return false;
  last = first | span;
  return true;
}

std::vector<Entry> read_registry(std::vector<std::string>& faults) {
  std::ifstream in(kRoot / "tests/support/loopback_registry.txt");
  std::vector<Entry> entries;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const auto hash = line.find('#');
    const std::string fields = line.substr(0, hash);
    std::istringstream words(fields);
    Entry e;
    e.line = number;
    if (!(words >> e.text)) continue;  // a comment line
    words >> e.kind;
    for (std::string holder; words >> holder;) e.holders.push_back(holder);
    const std::string where = "registry line " + std::to_string(number) + ": ";
    if (!parse_network(e.text, e.first, e.last)) faults.push_back(where + "not a network: " + e.text);
    if (!std::set<std::string>{"held", "fixed", "text", "windows", "bench"}.contains(e.kind))
      faults.push_back(where + "kind is held, fixed, text, windows or bench, not '" + e.kind + "'");
    if (e.holders.empty()) faults.push_back(where + "names no file");
    if (hash == std::string::npos || line.find_first_not_of(" #", hash) == std::string::npos)
      faults.push_back(where + "says not why (a reason after '#')");
    for (const auto& h : e.holders)
      if (!fs::exists(kRoot / h)) faults.push_back(where + h + " does not exist");
    if ((e.first >> 24) != 127 || e.last >= kPoolFirst)
      faults.push_back(where + e.text + " lies not wholly below the pool, in the lower half of loopback");
    entries.push_back(e);
  }
  return entries;
}

TEST(LoopbackRegistry, EntriesAreWhollyOutsideThePoolAndNeverOverlap) {
  std::vector<std::string> faults;
  auto entries = read_registry(faults);
  ASSERT_FALSE(entries.empty());
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (entries[i].first <= entries[i - 1].last)
      faults.push_back(entries[i - 1].text + " (line " + std::to_string(entries[i - 1].line) + ") and " +
                       entries[i].text + " (line " + std::to_string(entries[i].line) + ") overlap");
  for (const auto& f : faults) ADD_FAILURE() << f;
}

// Every loopback address or network a file of tests/ or bench/ writes, in any
// spelling a test uses ("127.0.5.1", "127.0.5.0/24", "127\.0\.5\.", a prefix
// that addresses are made from), with the part of loopback it can stand for.
struct Written {
  std::uint32_t first, last;
  std::string text;
  int line;
};

std::vector<Written> written_in(const fs::path& file) {
  static const std::regex kLoopback(R"(127((?:\\*\.[0-9]{1,3}){0,3})(\\*\.)?(/[0-9]{1,2})?)");
  std::ifstream in(file, std::ios::binary);
  std::vector<Written> out;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), kLoopback); it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      // Part of a longer number (1127.0.0.1, 10.127.0.1) is no loopback address.
      const auto at = static_cast<std::size_t>(m.position(0));
      if (at > 0 && (std::isdigit(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '.')) continue;
      std::vector<std::uint32_t> octets{127};
      std::string digits;
      for (char c : m[1].str() + ".") {
        if (std::isdigit(static_cast<unsigned char>(c))) {
          digits += c;
        } else if (c == '.' && !digits.empty()) {
          octets.push_back(static_cast<std::uint32_t>(std::stoul(digits)));
          digits.clear();
        }
      }
      if (octets.size() == 1) continue;  // "127." alone: a version or a count, no address
      std::uint32_t first = 0;
      for (std::size_t i = 0; i < 4; ++i) first = (first << 8) | (i < octets.size() ? octets[i] : 0);
      int length = static_cast<int>(octets.size()) * 8;
      if (m[3].matched && octets.size() == 4) length = std::stoi(m[3].str().substr(1));
      const std::uint32_t span = length >= 32 ? 0 : 0xFFFFFFFFu >> length;
      out.push_back({first & ~span, first | span, m.str(), number});
    }
  }
  return out;
}

bool names(const Entry& e, const std::string& file) {
  return std::any_of(e.holders.begin(), e.holders.end(),
                     [&](const std::string& h) { return h == file || (h.ends_with('/') && file.starts_with(h)); });
}

TEST(LoopbackRegistry, EveryAddressWrittenInATestIsInAnEntryForItsFile) {
  std::vector<std::string> faults;
  const auto entries = read_registry(faults);
  std::size_t seen = 0;
  for (const char* top : {"tests", "bench"}) {
    for (const auto& item : fs::recursive_directory_iterator(kRoot / top)) {
      if (!item.is_regular_file()) continue;
      const std::string file = fs::relative(item.path(), kRoot).generic_string();
      if (file == "tests/support/loopback_registry.txt") continue;
      for (const Written& w : written_in(item.path())) {
        ++seen;
        // The allocator's own files name the pool they hand out.
        if (w.first >= kPoolFirst && file.starts_with("tests/support/loopback")) continue;
        const bool listed = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
          return e.first <= w.first && w.last <= e.last && names(e, file);
        });
        if (!listed)
          faults.push_back(file + ":" + std::to_string(w.line) + ": " + w.text +
                           " is in no registry entry for this file; take addresses from tests/support/loopback.h");
      }
    }
  }
  EXPECT_GT(seen, 0u) << "the scan found no address at all: is " << kRoot << " the source tree?";
  for (const auto& f : faults) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace veltra::tests
