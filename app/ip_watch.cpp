#include "app/ip_watch.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSaveFile>
#include <cstdio>

namespace veltra::app {

namespace {

// Receives one lookup's answer. It is a child of the asking context, so it
// goes with it; the slot form of the lookup is used because the functor form
// leaks its slot object when the context is gone before the answer comes.
class LookupAnswer : public QObject {
  Q_OBJECT
 public:
  LookupAnswer(QObject* context, std::function<void(const QString&)> deliver)
      : QObject(context), deliver_(std::move(deliver)) {}

 public slots:
  void arrived(const QHostInfo& info) {
    QString address;
    for (const QHostAddress& a : info.addresses()) {
      if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        address = a.toString();
        break;
      }
    }
    const auto deliver = std::move(deliver_);
    deleteLater();
    deliver(address);
  }

 private:
  std::function<void(const QString&)> deliver_;
};

}  // namespace

AddressSource ownAddressLookup() {
  return [](QObject* context, std::function<void(const QString&)> deliver) {
    auto* answer = new LookupAnswer(context, std::move(deliver));
    QHostInfo::lookupHost(QHostInfo::localHostName(), answer, SLOT(arrived(QHostInfo)));
  };
}

IpWatch::IpWatch(AddressSource source, int intervalMs, QObject* parent) : QObject(parent), source_(std::move(source)) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, &IpWatch::check);
  timer_.start();
  check();
}

void IpWatch::check() {
  if (waiting_ || finished_ || !source_) return;
  waiting_ = true;
  source_(this, [this](const QString& address) {
    waiting_ = false;
    if (!finished_) history_.observe(address);
  });
}

bool IpWatch::finish(const QString& path) {
  timer_.stop();
  finished_ = true;  // an answer still on its way is dropped
  history_.closeOut();
  return writeHistoryFile(path, history_.entries());
}

bool writeHistoryFile(const QString& path, const QStringList& addresses) {
  QSaveFile file(path);
  // Where the directory lets us replace the file but not create a temporary
  // one beside it, write over the file in place.
  file.setDirectWriteFallback(true);
  QByteArray text;
  for (const QString& a : addresses) text += a.toLatin1() + '\n';
  const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(text) == text.size() && file.commit();
  if (!ok) {
    std::fprintf(stderr, "veltra-setup: could not write the IP history to %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
  }
  return ok;
}

}  // namespace veltra::app

#include "ip_watch.moc"
