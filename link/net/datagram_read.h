#pragma once
// One datagram taken straight from a Qt socket's native descriptor, without
// waiting: one system call, where Qt's hasPendingDatagrams, pendingDatagramSize
// and receiveDatagram make three or four (under wine each is a round trip to
// wineserver of some 35 us, which an upload pays once per block).
#include <QHostAddress>
#include <QtGlobal>
#include <optional>
#include <span>

#include "base/result.h"

namespace veltra::net {

struct TakenDatagram {
  qsizetype size = 0;  // bytes put into the buffer; a longer datagram is cut to the buffer
  QHostAddress sender;
  quint16 sender_port = 0;
};

// The next datagram waiting on the (non-blocking) socket, nothing when none
// waits, or the system's text when the socket failed.
Result<std::optional<TakenDatagram>> take_datagram(qintptr descriptor, std::span<char> buffer);

}  // namespace veltra::net
