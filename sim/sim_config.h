#pragma once
// What a simulated unit is told to be: its address, its settings and the
// faults it plays, and how the program's flags and settings file fill them in.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "link/core/unit_settings.h"
#include "sim/unit_protocol.h"

namespace veltra::sim {

// Misbehaviour on demand, so the tool's error paths can be tried out. A
// "request code" is byte 1 of the datagram received (a read code such as 103,
// or the tag's first letter for block-transfer packets).
struct Faults {
  bool silent = false;                         // answer nothing at all
  int delay_ms = 0;                            // delay every reply by this much
  std::map<std::uint8_t, int> delay_for_code;  // extra delay for replies to one request code: a "late reply"
  double drop_rate = 0.0;                      // share of replies dropped, seeded
  double lose_rate = 0.0;                      // share of received datagrams lost on the way in, seeded
  std::uint32_t seed = 1;
  int wrong_ack_every = 0;              // every Nth block packet of a transfer (from 1) gets a wrong number; 0 = never
  std::set<int> wrong_ack_at;           // or exactly these block packets (1-based, per transfer)
  std::set<std::uint8_t> ignore_codes;  // stay silent for requests with these codes
  bool silent_after_announce = false;   // answer the NEWSYSTEM announcement but no block
};

// Settings a freshly unpacked unit might plausibly carry.
link::UnitSettings default_settings();

struct SimConfig {
  std::string address = "127.0.0.1";
  std::uint16_t port = 33334;
  link::UnitSettings settings = default_settings();
  std::string query_payload;  // empty = default text naming the unit
  Faults faults;
  std::string save_dir;  // when set, every finished upload is written there
  // What the unit keeps in memory for a look from inside the process: its
  // latest datagrams and finished uploads.
  HistoryLimits datagrams_kept{8192, std::size_t{4} << 20};
  HistoryLimits files_kept = UnitProtocol::kFilesKept;
  std::string log_path;  // "" = no log, "-" = stdout
  // How many units one process serves: one per consecutive IPv4 address
  // from `address` on, each with its own socket and these same settings.
  int units = 1;
};

// Reads key=value lines (setting names as keys; '#' starts a comment line)
// over the given settings, or refuses with a text naming the line and
// changes nothing.
Result<void> apply_settings_text(std::string_view text, link::UnitSettings& settings);

struct ParsedArgs {
  SimConfig config;
  bool help = false;
};

// The program's flags, without the program name, or why they were not
// understood. A --settings file is read here too. A --help met before a
// fault still asks for help.
Result<ParsedArgs> parse_args(const std::vector<std::string>& args);

// The unit at this index of a process that serves several: the next address
// after the one before, and, as real units never share one, a MAC of its own
// (the first's with the index added to its last three bytes) and a fault seed
// of its own (so units do not lose the same datagrams). Index 0 is the first
// unit, unchanged.
SimConfig unit_config(const SimConfig& first, int index);

std::string usage_text();

}  // namespace veltra::sim
