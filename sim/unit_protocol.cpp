/*
 * Turns each incoming datagram into zero or one reply, keeping the unit's settings and upload
 * state between calls. handle clears the note, then routes by the leading block-transfer tag or by
 * the code inside a three-byte brace frame: queries, setting reads, setting writes, announcements
 * and block packets. An announcement opens a Transfer, and block packets fill it until the last
 * block finishes it into files_. Writes change settings_, which later reads and queries report.
 */
#include "sim/unit_protocol.h"

#include <algorithm>
#include <string_view>

#include "link/core/block_transfer.h"
#include "link/core/codes.h"
#include "link/core/hex.h"
#include "link/core/log_text.h"
#include "link/core/requests.h"

namespace veltra::sim {
namespace {

using link::Bytes;
using link::Code;

std::string quoted(std::string_view text) { return "\"" + link::escape_control_bytes(text) + "\""; }

}  // namespace

UnitProtocol::UnitProtocol(link::UnitSettings settings, std::string query_payload, HistoryLimits files_kept)
    : settings_(std::move(settings)), query_payload_(std::move(query_payload)), files_(files_kept) {}

Bytes UnitProtocol::announcement_reply() { return block_ack(kNoBlockAccepted); }

Bytes UnitProtocol::block_ack(std::uint16_t block) {
  // The block number goes out big-endian, so 513 (0x0201) becomes the bytes 0x02, 0x01.
  const std::uint8_t number[] = {static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block & 0xFF)};
  return link::build_request(link::byte_of(Code::BLOCK_ACK), number);
}

std::vector<Bytes> UnitProtocol::handle(std::span<const std::uint8_t> d) {
  // Reset on every call, so a kind or text from the previous datagram never reaches the log or the
  // fault injector.
  note_ = {};
  // The block-transfer tags also open with "{", so they are told apart first.
  if (link::starts_with_tag(d, link::kAnnounceTag)) return handle_announcement(d);
  if (link::starts_with_tag(d, link::kSystemBlockTag)) return handle_block(d, true);
  if (link::starts_with_tag(d, link::kWebBlockTag)) return handle_block(d, false);

  // A command is at least an opening brace, a code and a closing brace; any payload starts at
  // offset 3.
  if (d.size() < 3 || d[0] != 0x7B || d[2] != 0x7D) {
    note_.text = "malformed, length " + std::to_string(d.size());
    return {};
  }
  const std::uint8_t code = d[1];
  if (code == link::byte_of(Code::UNIT_QUERY)) {
    note_.kind = DatagramKind::UnitQuery;
    note_.text = "UNIT_QUERY";
    // With no configured payload, the reply is built from the current hostname, so a hostname
    // write shows up in the next query's answer.
    const std::string payload = query_payload_.empty() ? "VELTRA unit " + settings_.hostname : query_payload_;
    return {
        link::build_request(code, std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()))};
  }
  // A code above the read offset names the setting at code minus that offset; if no setting
  // matches, the code is still tried as a write code below.
  if (code > link::kReadOffset) {
    if (const link::Setting* info = link::find_setting(static_cast<std::uint8_t>(code - link::kReadOffset))) {
      note_.kind = DatagramKind::ReadRequest;
      note_.text = "read " + std::string(info->key);
      return {link::setting_datagram(settings_, *info)};
    }
  }
  if (const link::Setting* info = link::find_setting(code)) return handle_write(*info, d.subspan(3));
  note_.text = "unknown code " + std::to_string(code) + ", length " + std::to_string(d.size());
  return {};
}

std::vector<Bytes> UnitProtocol::handle_write(const link::Setting& info, std::span<const std::uint8_t> payload) {
  const std::string name(info.key);
  note_.kind = DatagramKind::WriteCommand;
  if (!info.writable()) {
    note_.text = "write " + name + " ignored: read-only";
    return {};
  }
  // Longer payloads are accepted and their extra bytes ignored, since each case copies only as
  // many bytes as its field holds.
  auto too_short = [&](std::size_t need) {
    if (payload.size() >= need) return false;
    note_.text = "write " + name + " ignored: " + std::to_string(payload.size()) + " payload bytes";
    return true;
  };
  auto& s = settings_;
  switch (info.kind) {
    case link::ValueKind::Flag: {
      if (too_short(1)) return {};
      // Any byte other than 0x01 turns the flag off.
      const bool on = payload[0] == 0x01;
      s.*info.flag = on;
      note_.text = "write " + name + (on ? " on" : " off");
      break;
    }
    case link::ValueKind::Address: {
      if (too_short(4)) return {};
      link::Ipv4& target = s.*info.address;
      std::copy_n(payload.begin(), target.size(), target.begin());
      note_.text = "write " + name + " " + link::format_ipv4(target);
      break;
    }
    case link::ValueKind::MacAddress: {
      if (too_short(6)) return {};
      link::Mac& target = s.*info.mac;
      std::copy_n(payload.begin(), target.size(), target.begin());
      note_.text = "write " + name + " " + link::format_mac(target);
      break;
    }
    case link::ValueKind::Text: {
      if (too_short(1)) return {};
      // The text ends at the first zero byte, or at the payload's end if there is none.
      const auto end = std::find(payload.begin(), payload.end(), std::uint8_t{0});
      std::string text(payload.begin(), end);
      // The unit's field holds as many characters as its reply can carry.
      const std::size_t capacity = info.text_capacity();
      const bool cut = text.size() > capacity;
      if (cut) text.resize(capacity);
      s.*info.text = text;
      // A secret never goes into the log in the clear.
      const std::string shown = info.secret ? "(" + std::to_string(text.size()) + " characters)" : quoted(text);
      note_.text = "write " + name + " " + shown + (cut ? " (cut to fit)" : "");
      break;
    }
  }
  return {};
}

std::vector<Bytes> UnitProtocol::handle_announcement(std::span<const std::uint8_t> d) {
  note_.kind = DatagramKind::Announcement;
  const auto announced = link::read_announced_size(d);
  if (!announced) {
    note_.text = "NEWSYSTEM ignored: length " + std::to_string(d.size());
    return {};
  }
  const std::size_t size = *announced;
  // A new announcement always discards the previous transfer and its partial data; the note only
  // marks it when that transfer had not finished.
  const bool replaced = transfer_ && !transfer_->finished;
  transfer_ = Transfer{};
  transfer_->size = size;
  // The image grows as blocks come, zero-filled up to each one: filled whole
  // here, many units announced at once would all take and clear their
  // memory in the same moment and answer nothing meanwhile.
  transfer_->data.reserve(size);
  // One entry per block, so a finished file can tell whether any block never arrived.
  transfer_->stored.assign(link::block_count(size), false);
  note_.text = "NEWSYSTEM size " + std::to_string(size) + (replaced ? " (unfinished transfer dropped)" : "");
  return {announcement_reply()};
}

std::vector<Bytes> UnitProtocol::reject_block(const std::string& why) {
  note_.text += " rejected: " + why;
  // The ack repeats the last accepted block, or kNoBlockAccepted if none was, so the sender cannot
  // read it as acceptance of the rejected block.
  return {block_ack(transfer_ ? transfer_->last_accepted : kNoBlockAccepted)};
}

std::vector<Bytes> UnitProtocol::handle_block(std::span<const std::uint8_t> d, bool system) {
  note_.kind = DatagramKind::BlockPacket;
  note_.text = system ? "SYSBLOCK" : "FILBLOCK";
  // Counts every block packet once a transfer exists, rejected ones included, so fault injection
  // can target the n-th packet.
  if (transfer_) note_.block_packet_index = ++transfer_->block_packets;
  const auto header = link::read_block_header(d);
  if (!header) return reject_block("length " + std::to_string(d.size()));
  const auto [number, sum] = *header;
  note_.text += " " + std::to_string(number);
  if (!transfer_) return reject_block("no transfer announced");
  Transfer& t = *transfer_;
  // The kind is fixed only by a block that passes its sum, so a rejected packet of the wrong kind
  // cannot lock the transfer.
  if (t.system && *t.system != system) return reject_block("other kind than the transfer's");

  const std::uint16_t first = (system ? link::kSystemUpload : link::kWebUpload).first_block;
  if (number < first) return reject_block("number out of range");
  const std::size_t index = number - first;
  const std::size_t offset = index * link::kBlockSize;
  if (offset >= t.size) return reject_block("number out of range");
  // If the size is two and a half blocks, the third block carries half a block and is the last, so
  // it must also carry the whole-file sum.
  const std::size_t n = std::min(link::kBlockSize, t.size - offset);
  const bool last = offset + n == t.size;
  const std::size_t expected = link::kBlockHeaderLength + n + (last ? link::kWholeSumLength : 0);
  if (d.size() != expected)
    return reject_block("length " + std::to_string(d.size()) + ", expected " + std::to_string(expected));

  const auto data = d.subspan(link::kBlockHeaderLength, n);
  if (link::byte_sum16(data) != sum) {
    // This stays set, so the file reports bad block sums even if the block is later resent
    // correctly.
    t.bad_sum_seen = true;
    return reject_block("bad sum");
  }
  note_.text += " sum ok";
  t.system = system;
  // The image grows only to this block's end; blocks skipped so far read as zeros.
  if (t.data.size() < offset + n) t.data.resize(offset + n, 0x00);
  std::copy(data.begin(), data.end(), t.data.begin() + static_cast<std::ptrdiff_t>(offset));
  t.stored[index] = true;
  t.last_accepted = number;

  // A repeated last block after finishing is still acknowledged but adds no second file.
  if (last && !t.finished) {
    const std::uint16_t whole = link::read_u16(d, link::kBlockHeaderLength + n);
    const bool all_stored = std::all_of(t.stored.begin(), t.stored.end(), [](bool b) { return b; });
    t.data.resize(t.size, 0x00);  // blocks never stored read as zeros
    // The whole-file sum is checked against the zero-filled image, so missing blocks usually make
    // it wrong as well.
    ReceivedFile file{system, t.data, all_stored && !t.bad_sum_seen, whole == link::byte_sum16(t.data), whole};
    note_.text += std::string(", last block, file sum ") + (file.whole_sum_ok ? "ok" : "wrong") +
                  (all_stored ? "" : ", blocks missing");
    files_.push_back(std::move(file));
    t.finished = true;
  }
  return {block_ack(number)};
}

}  // namespace veltra::sim
