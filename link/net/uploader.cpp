/*
 * Uploads one file to a unit on the caller's thread: upload_file reads it, pumping window messages
 * first when the kind asks, and passes the bytes to upload_bytes, which drives one UploadSession
 * through run_blocking_upload. Every path returns the session's outcome or an equivalent BadFile
 * one.
 */
#include "link/net/uploader.h"

#include <algorithm>
#include <chrono>

#include "link/net/blocking_upload.h"
#include "link/net/precise_pause.h"
#include "link/net/upload_file.h"
#include "link/net/upload_session.h"

namespace veltra::net {

UploadOutcome upload_file(UdpClient& client, const QString& target, const link::UploadKind& kind, const QString& path,
                          const UploadHooks& hooks, const UploadOptions& options) {
  std::function<void()> before_read;
  if (kind.pump_before_read) before_read = hooks.pump;
  auto read = read_upload_file(path, kind, before_read);
  if (!read) {
    UploadOutcome out;
    out.result = UploadResult::BadFile;
    out.detail = read.error().text;
    // Matches what a session reports when no acknowledgement was read.
    out.acked_block = options.acked_before;
    return out;
  }
  return upload_bytes(client, target, kind, *read, hooks, options);
}

UploadOutcome upload_bytes(UdpClient& client, const QString& target, const link::UploadKind& kind,
                           std::span<const std::uint8_t> file, const UploadHooks& hooks, const UploadOptions& options) {
  // A negative client timeout becomes zero.
  UploadSession session(kind, file, options, std::chrono::milliseconds(std::max(0, client.receive_timeout())),
                        hooks.other_reply);
  if (session.done()) return session.outcome();  // a file outside the limit: nothing sent
  if (hooks.progress) hooks.progress(0);
  const FineTimerScope fine_timer;  // the 1 ms pauses stay 1 ms on every platform
  const SharedPacing pacing;
  try {
    run_blocking_upload(client, target, kind, hooks, session);
  } catch (const SocketError& e) {
    // The session keeps its counters and ends with SocketError and the exception's text; the bar
    // is not set to 100.
    session.fail(e.what());
    return session.outcome();
  }
  if (hooks.progress) hooks.progress(100);
  return session.outcome();
}

}  // namespace veltra::net
