#pragma once
// Sends one file to a unit in acknowledged blocks: the announcement, then one
// block packet at a time, each waiting for the unit's acknowledgement, which
// the upload reads itself. Knows nothing of windows; the caller supplies what
// happens around it through hooks. The rules of the transfer live in
// UploadSession (upload_session.h); upload_bytes drives one session over a
// blocking client on the caller's thread (blocking_upload.h), as the settings
// dialog needs it, and the fleet's upload engine drives many from one thread.
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

#include "link/core/reply.h"
#include "link/core/upload_kind.h"
#include "link/net/udp_client.h"
#include "link/net/upload_options.h"
#include "link/net/upload_outcome.h"

namespace veltra::net {

struct UploadHooks {
  // Lets the window handle its pending messages; called where the kind says.
  std::function<void()> pump;
  // The progress bar's new value, 0 to 100.
  std::function<void(int percent)> progress;
  // Every answer from the unit during the upload that is no block
  // acknowledgement (a late answer to an earlier request among them), decoded.
  std::function<void(const link::DecodedReply& reply)> other_reply;
};

// Reads the file and uploads it. A file that is missing, unreadable or
// outside the kind's limit ends with BadFile before anything is sent.
UploadOutcome upload_file(UdpClient& client, const QString& target, const link::UploadKind& kind, const QString& path,
                          const UploadHooks& hooks, const UploadOptions& options = {});

// Uploads bytes already in memory (at most the announcement's 24-bit size).
UploadOutcome upload_bytes(UdpClient& client, const QString& target, const link::UploadKind& kind,
                           std::span<const std::uint8_t> file, const UploadHooks& hooks,
                           const UploadOptions& options = {});

}  // namespace veltra::net
