#pragma once
// Command-line options of one subcommand: "--name value", "--name=value",
// bare flags, short aliases and positional arguments in any order; "--" ends
// the options.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace veltra::cli {

struct OptionSpec {
  std::string name;  // "--timeout"
  bool takes_value = false;
  std::string alias = {};  // "-o"
};

class ParsedOptions {
 public:
  std::vector<std::string> positional;

  bool has(const std::string& name) const { return values_.count(name) > 0; }
  // The last value given, or the fallback.
  std::string value(const std::string& name, const std::string& fallback = {}) const;
  std::vector<std::string> all(const std::string& name) const;
  void add(const std::string& name, const std::string& value) { values_[name].push_back(value); }

 private:
  std::map<std::string, std::vector<std::string>> values_;
};

// Parses args against specs, or says which option is unknown or lacks its
// value.
Result<ParsedOptions> parse_options(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

// A whole number within [low, high], or nothing.
std::optional<int> parse_int(const std::string& text, int low, int high);

}  // namespace veltra::cli
