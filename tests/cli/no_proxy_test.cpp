// Units are reached directly, so no socket of the tool or of the simulated
// unit may ask for a proxy: the system lookup costs time on every socket and
// is not safe from many worker threads at once. A recording factory stands in
// for the system's and must never be asked.
#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkProxyFactory>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <mutex>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

// Qt owns the installed factory, so what it saw is kept outside it.
struct ProxyQueries {
  std::mutex mutex;
  std::vector<std::string> seen;  // one line per query, for the failure message

  void add(const QNetworkProxyQuery& q) {
    std::lock_guard lock(mutex);
    seen.push_back("peer " + q.peerHostName().toStdString() + ":" + std::to_string(q.peerPort()) + ", local port " +
                   std::to_string(q.localPort()));
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(seen, {});
  }
};

class RecordingProxyFactory : public QNetworkProxyFactory {
 public:
  explicit RecordingProxyFactory(ProxyQueries& queries) : queries_(queries) {}
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    queries_.add(query);
    return {QNetworkProxy(QNetworkProxy::NoProxy)};
  }

 private:
  ProxyQueries& queries_;
};

class NoProxy : public ::testing::Test {
 protected:
  void SetUp() override { QNetworkProxyFactory::setApplicationProxyFactory(new RecordingProxyFactory(queries_)); }
  void TearDown() override { QNetworkProxyFactory::setApplicationProxyFactory(nullptr); }
  ProxyQueries queries_;
};

TEST_F(NoProxy, NoSocketOfAFleetRunAsksForOne) {
  const tests::Block net = tests::fresh_block();
  // The recorder is really in place: a socket left at the default asks it.
  {
    QUdpSocket plain;
    ASSERT_TRUE(plain.bind(QHostAddress(net.text(250)), 0));
    ASSERT_FALSE(queries_.taken().empty());
  }

  tests::SimUnits units;
  auto& a = units.start(net.at(101));
  auto& b = units.start(net.at(102));
  QTemporaryDir dir;
  const QString site = dir.filePath(QStringLiteral("site.wsf"));
  QFile file(site);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(700, 'x'));
  file.close();

  const std::vector<std::string> hosts = {net.at(101), net.at(102)};
  const std::vector<std::vector<std::string>> commands = {
      {"get"},
      {"set", "MAIL_SMTP=direct", "--verify"},
      {"upload", "--wsf", site.toStdString()},
      {"discover", "--address", net.at(101), "--timeout", "200"},
  };
  for (auto args : commands) {
    if (args.front() != "discover") args.insert(args.begin() + 1, hosts.begin(), hosts.end());
    const ToolRun r = veltra(args);
    EXPECT_EQ(r.code, kExitOk) << args.front() << ": " << r.err;
  }
  EXPECT_EQ(a.settings().mail_smtp, "direct");
  EXPECT_EQ(b.files().size(), 1u);

  const auto asked = queries_.taken();
  EXPECT_TRUE(asked.empty()) << asked.size() << " proxy queries, first for " << asked.front();
}

}  // namespace
}  // namespace veltra::cli
