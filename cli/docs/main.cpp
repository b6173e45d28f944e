// veltra-docs: writes the manual page or a shell completion of veltra, made
// from its command table. Run at build time; not installed.
#include <fstream>
#include <iostream>
#include <string>

#include "cli/docs/bash_completion.h"
#include "cli/docs/man_page.h"
#include "cli/docs/zsh_completion.h"

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (argc != 4 || (what != "man" && what != "bash" && what != "zsh")) {
    std::cerr << "usage: veltra-docs man|bash|zsh OUTPUT VERSION\n";
    return 2;
  }
  using namespace veltra::cli::docs;
  const std::string text = what == "man" ? veltra_man_page(argv[3]) : what == "bash" ? bash_completion() : zsh_completion();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "veltra-docs: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
