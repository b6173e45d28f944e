#pragma once
// Many uploads of one file at once, all served from the calling thread: each
// unit's upload is an UploadSession (link/net/upload_session.h, the same
// rules as the window's upload), and the engine only moves datagrams and
// time between the sessions and a few shared sockets. One wait covers every
// socket and every unit's next deadline, the answers that arrived meanwhile
// are read in one go, and the block packets whose pauses ended together
// leave in one system call where the platform allows.
//
// Alone, a unit is paced as the blocking upload paces it (the pause's last
// stretch and the first moments of the wait for the answer are busy-waited,
// which keeps it near the protocol's floor); beside others every wait
// sleeps, at least 250 us between wake-ups, and each wake-up serves every
// unit whose answer came or whose pause ended meanwhile.
//
// Up to 128 units are served from the calling thread; more at once are
// shared out among as many threads as that takes (no more than the
// machine's cores), each with sockets of its own: on loopback a block
// costs the sender some 5 us (the receiver's half of the delivery runs in
// the sending call), so a core keeps up with about 200 units at once and
// well only with fewer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "link/core/upload_kind.h"
#include "link/net/uploader.h"

namespace veltra::fleet {

struct UploadEngineOptions {
  std::size_t max_at_once = 32;  // units served at once
  std::size_t threads = 0;       // threads serving them; 0: one per 128 units at once
  std::chrono::milliseconds receive_timeout{300};
  net::UploadOptions upload;        // resends and the shortest wait before one
  std::uint32_t local_address = 0;  // IPv4 (host order) the sockets bind to; 0: any
};

// The runner's answer when the engine has room for another unit.
struct Admission {
  enum class Kind {
    Start,   // start this unit now
    Later,   // none now: asked again when a running unit has finished
    NoMore,  // the run starts no more units
  };
  Kind kind = Kind::NoMore;
  std::size_t id = 0;         // the runner's name for the unit in the callbacks
  std::uint32_t address = 0;  // its IPv4 address, host order
  // The unit that must answer there: every upload first asks the unit's MAC
  // (so its end says which unit it reached), and another MAC ends it with
  // nothing of the file sent.
  std::optional<link::Mac> expected_mac = {};

  static Admission start(std::size_t id, std::uint32_t address, std::optional<link::Mac> mac = std::nullopt) {
    return {Kind::Start, id, address, mac};
  }
  static Admission later() { return {Kind::Later, 0, 0, {}}; }
  static Admission no_more() { return {}; }
};

struct UnitEnd {
  net::UploadOutcome outcome;  // counters as far as the upload got; the MAC the unit answered with
  bool stopped = false;        // the stop request ended it before its next block packet
  std::uint32_t address = 0;   // where it went, host order
};

// The callbacks run on the threads inside run(), one at a time.
struct UploadRun {
  // Asked whenever fewer than max_at_once units run, again after each
  // unit's end. Later while no unit runs ends the run like NoMore; once it
  // said NoMore it is not asked again.
  std::function<Admission()> admit;
  // A unit's bar: 0 when it starts, each new value, 100 when it succeeded or
  // was refused or went silent (not after a stop or a socket failure).
  std::function<void(std::size_t id, int percent)> progress;
  std::function<void(std::size_t id, const UnitEnd& end)> finished;
  // Looked at before every block packet: once it says yes, no unit sends
  // another block packet and each ends stopped; admit decides what starts.
  std::function<bool()> stop_requested;
};

class UploadEngine {
 public:
  // The file's bytes must outlive the engine.
  UploadEngine(const link::UploadKind& kind, std::span<const std::uint8_t> file, UploadEngineOptions options);
  ~UploadEngine();
  UploadEngine(const UploadEngine&) = delete;
  UploadEngine& operator=(const UploadEngine&) = delete;

  // Serves the run until the runner starts no more units and every unit
  // started has ended.
  void run(const UploadRun& run);

  // How many threads run() serves the units from.
  std::size_t threads() const;

  static constexpr std::size_t kUnitsPerThread = 128;

 private:
  class Loop;
  struct Shared;
  const link::UploadKind& kind_;
  std::span<const std::uint8_t> file_;
  UploadEngineOptions options_;
};

}  // namespace veltra::fleet
