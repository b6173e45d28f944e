/*
 * Runs the settings conversation with one unit. read_settings walks the load order over the
 * caller's socket, retrying unanswered reads and noting which codes any reply filled.
 * send_write_commands sends builder-made commands, closing the socket before the first, after each
 * and at the end. send_settings feeds it the write order.
 */
#include "link/net/settings_exchange.h"

#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <set>

#include "link/core/reply.h"
#include "link/net/request_channel.h"

namespace veltra::net {

SettingsRead read_settings(UdpClient& client, const QString& target, int attempts,
                           const std::function<bool()>& keep_going) {
  SettingsRead out;
  std::set<link::Code> answered;
  bool any_reply = false;
  const auto order = link::settings_in_load_order();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const link::Code wanted = order[i].code;
    // Retrying stops once any reply, even a late one to an earlier read, has filled this code.
    // Attempts below 1 still make one try. For example, with attempts 3, a reply on the second try
    // skips the third.
    for (int attempt = 0; attempt < std::max(1, attempts) && !answered.count(wanted); ++attempt) {
      if (keep_going && !keep_going()) break;
      const auto reply = send_request(client, {}, link::read_code(wanted), link::kUnitPort, target);
      if (!reply) continue;
      any_reply = true;
      out.last_reply = QDateTime::currentDateTimeUtc();
      const link::Bytes bytes = to_bytes(reply->bytes);
      // The reply names its setting by its own code: a late one fills that
      // setting, not the one asked for now.
      if (link::apply_reply(out.settings, link::decode_reply(bytes)))
        answered.insert(static_cast<link::Code>(link::ReplyView(bytes).code()));
    }
    // Only the first setting decides silence. If nothing answered by the end of its attempts, no
    // other setting is asked, and every code lands in missing below.
    if (i == 0 && !any_reply) {
      out.silent = true;
      break;
    }
  }
  for (const auto& info : order)
    if (!answered.count(info.code)) out.missing.push_back(info.code);
  return out;
}

Result<std::size_t> send_write_commands(UdpClient& client, const QString& target, std::size_t count,
                                        const WriteCommandBuilder& build, int pause_ms,
                                        const std::function<bool()>& keep_going, const std::function<void()>& on_sent) {
  client.close();
  // Closes the socket on every exit, including a refused command or an exception from build or
  // send.
  const auto closed = qScopeGuard([&client] { client.close(); });
  std::size_t sent = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (keep_going && !keep_going()) break;
    auto command = build(i);
    if (!command) return fail(command.error());
    client.send(target, link::kUnitPort, to_qbytes(*command));
    ++sent;
    if (on_sent) on_sent();
    QThread::msleep(static_cast<unsigned long>(pause_ms));
    client.close();
  }
  return sent;
}

std::size_t send_settings(UdpClient& client, const QString& target, const link::UnitSettings& settings,
                          const std::function<bool()>& keep_going, const std::function<void()>& sent) {
  const auto order = link::settings_in_write_order();
  // Built from the settings alone, no command is refused.
  return send_write_commands(
             client, target, order.size(),
             [&](std::size_t i) -> Result<link::Bytes> { return link::write_command(settings, order[i].code); },
             kWritePauseMs, keep_going, sent)
      .value();
}

}  // namespace veltra::net
