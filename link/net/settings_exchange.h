#pragma once
// Reading and writing the settings of one unit over a UdpClient the caller
// owns. Nothing here knows of windows, so a worker thread per unit can use it.
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

#include "base/result.h"
#include "link/core/bytes.h"
#include "link/core/codes.h"
#include "link/core/unit_settings.h"
#include "link/net/udp_client.h"

namespace veltra::net {

// Pause after each write command: the unit gets time to store one setting
// before the next arrives.
inline constexpr int kWritePauseMs = 100;

struct SettingsRead {
  link::UnitSettings settings;
  std::vector<link::Code> missing;  // settings whose read got no reply, in load order
  bool silent = false;              // not one reply came
  QDateTime last_reply;             // UTC, when the latest reply came; invalid when none did
  bool complete() const { return missing.empty(); }
};

// Reads the fourteen settings in load order, one request and at most one reply
// at a time, each wait the client's receive timeout. A read without a reply is
// asked again up to attempts times in all. A late reply fills the setting it
// carries. With keep_going, the reading stops early when it turns false (the
// settings not yet read count as missing). A unit that does not answer the
// first read at all is taken to be silent and is asked nothing more.
SettingsRead read_settings(UdpClient& client, const QString& target, int attempts = 1,
                           const std::function<bool()>& keep_going = {});

// Builds the command with the given index (0 .. count-1); called just before
// that command is sent, so a failure to build one leaves the ones before it
// sent. It may refuse the command (its record could not be kept), with the
// reason.
using WriteCommandBuilder = std::function<Result<link::Bytes>(std::size_t index)>;

// Sends count write commands to target on kUnitPort. Each leaves from a socket
// of its own, closed pause_ms after its send, so nothing the unit sends back is
// read. The client is closed before the first command and after the last,
// also when building or sending throws (the exception goes on to the caller).
// With keep_going, no further command is sent once it turns false; sent is
// called as each command has gone out. Returns how many commands were sent,
// or the builder's reason when it refused one: that one and those after it
// were not sent.
Result<std::size_t> send_write_commands(UdpClient& client, const QString& target, std::size_t count,
                                        const WriteCommandBuilder& build, int pause_ms = kWritePauseMs,
                                        const std::function<bool()>& keep_going = {},
                                        const std::function<void()>& sent = {});

// The thirteen write commands for these settings, in write order.
std::size_t send_settings(UdpClient& client, const QString& target, const link::UnitSettings& settings,
                          const std::function<bool()>& keep_going = {}, const std::function<void()>& sent = {});

}  // namespace veltra::net
