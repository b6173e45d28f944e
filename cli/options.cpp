/*
 * Parses a command's arguments against its option specs into per-option value lists and
 * positionals. value gives the last occurrence and all gives every occurrence in order, so an
 * option given twice keeps both.
 */
#include "cli/options.h"

#include <charconv>

namespace veltra::cli {

std::string ParsedOptions::value(const std::string& name, const std::string& fallback) const {
  const auto it = values_.find(name);
  return it == values_.end() || it->second.empty() ? fallback : it->second.back();
}

std::vector<std::string> ParsedOptions::all(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

Result<ParsedOptions> parse_options(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs) {
  ParsedOptions out;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is only one character long and so is positional, as is everything after "--".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      out.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inline_value;
    // Only long options split at '=': "--jobs=8" gives "--jobs" and "8".
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    const OptionSpec* spec = nullptr;
    for (const auto& s : specs)
      if (s.name == name || (!s.alias.empty() && s.alias == name)) spec = &s;
    if (!spec) return fail("unknown option " + name);
    if (!spec->takes_value) {
      if (inline_value) return fail(spec->name + " takes no value");
      out.add(spec->name, {});
      continue;
    }
    if (inline_value) {
      out.add(spec->name, *inline_value);
    } else if (i + 1 < args.size()) {
      out.add(spec->name, args[++i]);
    } else {
      return fail(spec->name + " needs a value");
    }
  }
  return out;
}

std::optional<int> parse_int(const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Empty text, trailing characters, out-of-range values and "+5" all fail, since from_chars
  // accepts no plus sign.
  if (text.empty() || ec != std::errc{} || ptr != end || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace veltra::cli
