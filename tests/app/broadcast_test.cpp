// Runs only inside the throw-away test network that broadcast_netns.sh builds:
// a broadcast must never leave on the machine's real network.
#include <QSpinBox>
#include <sys/stat.h>

#include <string>

#include "tests/app/window_fixture.h"

namespace {
// True only inside the namespace that the script created and named.
bool inTestNamespace(const QByteArray& name) {
  struct stat mine {
  }, created{};
  const std::string path = "/run/netns/" + name.toStdString();
  return !name.isEmpty() && ::stat("/proc/self/ns/net", &mine) == 0 && ::stat(path.c_str(), &created) == 0 &&
         mine.st_dev == created.st_dev && mine.st_ino == created.st_ino;
}
}  // namespace

TEST_F(MainWindowTest, BroadcastListsOnlyTheFirstUnitThatAnswered) {
  const QByteArray expected = qgetenv("VELTRA_NETNS_FIRST_UNIT");
  if (expected.isEmpty()) GTEST_SKIP() << "runs only inside the namespace test network (broadcast_netns.sh)";
  ASSERT_TRUE(inTestNamespace(qgetenv("VELTRA_NETNS_NAME")))
      << "refusing to broadcast outside a test network namespace";

  child<QSpinBox>("timeoutSpin")->setValue(1500);
  press("broadcastButton");
  EXPECT_EQ(form().selectMode, MainWindow::SelectMode::Broadcast);
  EXPECT_EQ(form().listedUnits(), (QList<QPair<QString, QString>>{{QString::fromLatin1(expected), "33334"}}));
  EXPECT_TRUE(veltra::ui::testing::takeShownBoxes().empty());
}
