#pragma once
// Running the tool in-process against simulated units on loopback addresses
// of the test's own (the toolkit's, included here for every tool test).
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/stop.h"
#include "sim/sim_unit.h"
#include "tests/support/loopback.h"
#include "tests/support/sim_units.h"
#include "tests/support/wait.h"

namespace veltra::cli::harness {

// The /24 this test's process holds (ctest runs each test in a process of
// its own), and its addresses by number.
inline const tests::Block& own_net() {
  static const tests::Block net = tests::fresh_block();
  return net;
}
inline std::string address(int last) { return own_net().at(last); }

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

inline ToolRun veltra(const std::vector<std::string>& args, const std::string& input = {}) {
  clear_stop();
  std::istringstream in(input);
  std::ostringstream out, err;
  Console console(in, out, err);
  ToolRun r;
  r.code = run_main(args, console);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The bytes of a file, or nothing when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes bytes as the file `name` in dir; its path.
inline std::string write_file(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
  const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The write commands a unit received, in order (the datagrams that are
// neither read requests nor presence queries).
inline std::vector<sim::ReceivedDatagram> writes_to(const sim::SimUnit& unit) {
  std::vector<sim::ReceivedDatagram> out;
  for (const auto& d : unit.received())
    if (d.bytes.size() >= 3 && d.bytes[0] == '{' && d.bytes[2] == '}' && d.bytes[1] < 100) out.push_back(d);
  return out;
}

inline std::size_t count_lines(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace veltra::cli::harness
