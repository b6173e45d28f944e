#pragma once
// The unit's side of the protocol with no sockets: one datagram in, the
// replies out. Every byte it reads comes from an untrusted peer, so nothing
// here may read past a datagram's end whatever it holds.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/core/bytes.h"
#include "link/core/unit_settings.h"
#include "link/core/upload_kind.h"
#include "sim/recent_history.h"

namespace veltra::sim {

// One upload as the unit ended up with it.
struct ReceivedFile {
  bool system;  // SYSBLOCK (true) or FILBLOCK (false)
  link::Bytes bytes;
  // Every block of the file arrived, and no block packet of the transfer
  // carried a wrong block sum (a corrupted block that was repeated still
  // counts as a fault of the sender).
  bool block_sums_ok;
  // The whole-file sum in the last block equals the plain 16-bit sum of the
  // file's bytes, each counted once.
  bool whole_sum_ok;
  std::uint16_t whole_sum_received;
};

enum class DatagramKind { Unknown, ReadRequest, WriteCommand, UnitQuery, Announcement, BlockPacket };

// What the last handled datagram was, for the log and for fault injection.
struct DatagramNote {
  DatagramKind kind = DatagramKind::Unknown;
  std::string text;            // e.g. "read HOSTNAME", "FILBLOCK 513 sum ok"
  int block_packet_index = 0;  // block packets only: 1-based count within the transfer
};

class UnitProtocol {
 public:
  static constexpr std::uint16_t kNoBlockAccepted = 0xFFFF;

  // How many finished uploads are kept, and how many of their bytes.
  static constexpr HistoryLimits kFilesKept{16, std::size_t{32} << 20};

  explicit UnitProtocol(link::UnitSettings settings = {}, std::string query_payload = {},
                        HistoryLimits files_kept = kFilesKept);

  std::vector<link::Bytes> handle(std::span<const std::uint8_t> datagram);

  const DatagramNote& last_note() const { return note_; }

  const link::UnitSettings& settings() const { return settings_; }
  void set_settings(const link::UnitSettings& settings) { settings_ = settings; }

  // The most recent finished uploads, in order.
  const RecentHistory<ReceivedFile>& files() const { return files_; }

  // The answer to an announcement: deliberately not a valid acknowledgement
  // of either first block, so a sender that reads it cannot mistake it.
  static link::Bytes announcement_reply();
  static link::Bytes block_ack(std::uint16_t block);

 private:
  struct Transfer {
    std::size_t size = 0;
    std::optional<bool> system;  // fixed by the first block packet
    link::Bytes data;
    std::vector<bool> stored;  // per block
    std::uint16_t last_accepted = kNoBlockAccepted;
    bool bad_sum_seen = false;
    int block_packets = 0;
    bool finished = false;
  };

  std::vector<link::Bytes> handle_announcement(std::span<const std::uint8_t> d);
  std::vector<link::Bytes> handle_block(std::span<const std::uint8_t> d, bool system);
  std::vector<link::Bytes> handle_write(const link::Setting& info, std::span<const std::uint8_t> payload);
  std::vector<link::Bytes> reject_block(const std::string& why);

  link::UnitSettings settings_;
  std::string query_payload_;
  std::optional<Transfer> transfer_;
  RecentHistory<ReceivedFile> files_;
  DatagramNote note_;
};

}  // namespace veltra::sim
