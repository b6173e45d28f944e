#pragma once
// One upload driven over a blocking client on the caller's thread: sends what
// the session asks for, sleeps its pauses, waits for its answers and hands
// over the datagrams that come from the target's address.
#include <QString>

#include "link/core/upload_kind.h"
#include "link/net/udp_client.h"
#include "link/net/upload_session.h"
#include "link/net/uploader.h"

namespace veltra::net {

// Runs the session until it is done, reporting each new bar value through
// hooks.progress (not 0 and 100, which upload_bytes reports). Throws
// SocketError as the client does.
void run_blocking_upload(UdpClient& client, const QString& target, const link::UploadKind& kind,
                         const UploadHooks& hooks, UploadSession& session);

}  // namespace veltra::net
