// Runs only inside the throw-away test network that broadcast_netns.sh builds:
// a broadcast must never leave on the machine's real network.
#include <QFileInfo>
#include <QSpinBox>

#include "tests/app/window_fixture.h"

namespace {
bool inOwnNetworkNamespace() {
  const QString mine = QFileInfo(QStringLiteral("/proc/self/ns/net")).symLinkTarget();
  const QString init = QFileInfo(QStringLiteral("/proc/1/ns/net")).symLinkTarget();
  return !mine.isEmpty() && !init.isEmpty() && mine != init;
}
}  // namespace

TEST_F(MainWindowTest, BroadcastListsOnlyTheFirstUnitThatAnswered) {
  const QByteArray expected = qgetenv("VELTRA_NETNS_FIRST_UNIT");
  if (expected.isEmpty()) GTEST_SKIP() << "runs only inside the namespace test network (broadcast_netns.sh)";
  ASSERT_TRUE(inOwnNetworkNamespace()) << "refusing to broadcast outside a test network namespace";

  child<QSpinBox>("SpinEdit1")->setValue(1500);
  press("JvXPButton1");
  EXPECT_EQ(form().SelectMode, 2);
  EXPECT_EQ(form().listedUnits(), (QList<QPair<QString, QString>>{{QString::fromLatin1(expected), "33334"}}));
  EXPECT_TRUE(veltra::ui::testing::takeShownBoxes().empty());
}
