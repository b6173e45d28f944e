#pragma once
// Running the tool in-process against simulated units on loopback.
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/stop.h"
#include "sim/sim_unit.h"

namespace veltra::cli::harness {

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

inline std::unique_ptr<sim::SimUnit> start_unit(const std::string& address, const link::UnitSettings& settings,
                                                const sim::Faults& faults = {}) {
  sim::SimConfig config;
  config.address = address;
  config.settings = settings;
  config.faults = faults;
  auto unit = std::make_unique<sim::SimUnit>(config);
  if (const auto started = unit->start(); !started)
    throw std::runtime_error("simulated unit at " + address + ": " + started.error());
  return unit;
}

inline std::unique_ptr<sim::SimUnit> start_unit(const std::string& address) {
  return start_unit(address, sim::default_settings());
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

// Polls, bounded in time, for what another thread does.
template <class Predicate>
bool eventually(Predicate done, int limitMs = 3000) {
  for (int waited = 0; waited < limitMs; waited += 5) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace veltra::cli::harness
