// veltra-docs: writes the manual page or a shell completion of veltra, made
// from its command table, or the Wireshark dissector of the unit protocol,
// made from the protocol's tables. Run at build time; not installed.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "cli/docs/bash_completion.h"
#include "cli/docs/lua_dissector.h"
#include "cli/docs/man_page.h"
#include "cli/docs/zsh_completion.h"

namespace {

// The dissector's template is some ten kilobytes; anything far larger is not it.
constexpr std::streamsize kLongestTemplate = 1 << 20;

int usage() {
  std::cerr << "usage: veltra-docs man|bash|zsh OUTPUT VERSION\n"
               "       veltra-docs dissector OUTPUT TEMPLATE\n";
  return 2;
}

veltra::Result<std::string> read_template(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return veltra::fail(std::string("cannot read ") + path);
  std::string text(static_cast<std::size_t>(kLongestTemplate) + 1, '\0');
  in.read(text.data(), kLongestTemplate + 1);
  if (in.bad()) return veltra::fail(std::string("cannot read ") + path);
  if (in.gcount() > kLongestTemplate) return veltra::fail(std::string(path) + " is too large for a template");
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

veltra::Result<std::string> made(const std::string& what, const char* argument) {
  using namespace veltra::cli::docs;
  if (what == "man") return veltra_man_page(argument);
  if (what == "bash") return bash_completion();
  if (what == "zsh") return zsh_completion();
  const auto lua_template = read_template(argument);
  if (!lua_template) return veltra::fail(lua_template.error());
  return lua_dissector(*lua_template);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (argc != 4 || (what != "man" && what != "bash" && what != "zsh" && what != "dissector")) return usage();
  const auto text = made(what, argv[3]);
  if (!text) {
    std::cerr << "veltra-docs: " << text.error() << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << *text;
  out.close();
  if (!out) {
    std::cerr << "veltra-docs: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
