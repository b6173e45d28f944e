// The main window's placement across runs, with the user's settings kept in a
// temporary directory. The offscreen platform has one 800x600 screen.
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/main_window.h"

using veltra::app::MainWindow;

namespace {

// The size the window always opens with; placementAt stores its right and bottom edges exactly
// this far from its left and top.
const QSize kDesigned(652, 363);

// Rounded the same way as the PixelsPerInch the window is expected to store, so a placement built
// with this value matches the screen.
int currentDpi() { return static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch())); }

class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid() && cwd_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    stored().clear();                            // the registry, where the path above does not apply, outlives a test
    ASSERT_TRUE(QDir::setCurrent(cwd_.path()));  // the windows leave their IP history here
  }
  void TearDown() override { QDir::setCurrent(oldCwd_); }

  static QSettings stored() { return QSettings(QStringLiteral("Ostrel"), QStringLiteral("MIRELL")); }

  static void store(const QVariantMap& values) {
    QSettings s = stored();
    s.beginGroup(QStringLiteral("Form1"));
    for (auto it = values.begin(); it != values.end(); ++it) s.setValue(it.key(), it.value());
  }

  // state defaults to 1, the value a window closed in its normal state stores.
  static QVariantMap placementAt(int left, int top, int dpi, int state = 1) {
    return {{"ShowState", state},        {"NormalLeft", left},        {"NormalTop", top},
            {"NormalRight", left + 652}, {"NormalBottom", top + 363}, {"PixelsPerInch", dpi}};
  }

  // One run of the program's main window: created, shown, then handed back.
  static std::unique_ptr<MainWindow> showWindow() {
    auto w = std::make_unique<MainWindow>();
    w->show();
    // Processing events lets the show take effect before callers read the position.
    QCoreApplication::processEvents();
    return w;
  }

  // Where a window opens when nothing usable is stored.
  static QPoint centredPosition() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // On the 800x600 screen, with all of it available, this gives ((800 - 652) / 2, (600 - 363) /
    // 2) = (74, 118); integer division drops the half pixel.
    return {area.x() + (area.width() - kDesigned.width()) / 2, area.y() + (area.height() - kDesigned.height()) / 2};
  }

  QTemporaryDir dir_;
  QTemporaryDir cwd_;
  QString oldCwd_ = QDir::currentPath();
};

TEST_F(Placement, FirstStartIsCentredAndClosingStoresThePlacement) {
  auto w = showWindow();
  EXPECT_EQ(w->pos(), centredPosition());
  EXPECT_FALSE(stored().childGroups().contains(QStringLiteral("Form1"))) << "nothing is stored before closing";
  w->close();

  QSettings s = stored();
  s.beginGroup(QStringLiteral("Form1"));
  EXPECT_EQ(s.value("ShowState").toInt(), 1);
  EXPECT_EQ(s.value("NormalLeft").toInt(), centredPosition().x());
  EXPECT_EQ(s.value("NormalTop").toInt(), centredPosition().y());
  EXPECT_EQ(s.value("PixelsPerInch").toInt(), currentDpi());
}

TEST_F(Placement, WindowNeverShownStoresNothing) {
  { MainWindow w; }
  EXPECT_TRUE(stored().allKeys().isEmpty());
}

TEST_F(Placement, MovedWindowReopensThereWithItsDesignedSize) {
  {
    auto w = showWindow();
    w->move(40, 30);
    w->close();
  }
  // A stored size never counts.
  store({{"NormalRight", 40 + 300}, {"NormalBottom", 30 + 200}});
  auto again = showWindow();
  EXPECT_EQ(again->pos(), QPoint(40, 30));
  EXPECT_EQ(again->size(), kDesigned);
  EXPECT_FALSE(again->isMinimized());
}

TEST_F(Placement, MinimizedAtExitStartsMinimized) {
  {
    auto w = showWindow();
    w->move(60, 70);
    w->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    // Closing while minimized has to store the minimized state, which the next window then reads.
    w->close();
  }
  auto again = showWindow();
  EXPECT_TRUE(again->isMinimized());
  EXPECT_EQ(again->pos(), QPoint(60, 70)) << "the normal position is kept while minimized";
}

TEST_F(Placement, StoredPositionIsUsedOnlyWhenItFits) {
  struct Case {
    const char* what;
    QVariantMap values;
    bool restored;
  };
  const int dpi = currentDpi();
  const Case cases[] = {
      {"on screen", placementAt(100, 200, dpi), true},
      {"partly on screen", placementAt(700, 500, dpi), true},
      {"right of every screen", placementAt(5000, 100, dpi), false},
      {"above and left of every screen", placementAt(-2000, -1000, dpi), false},
      {"saved at another DPI", placementAt(100, 200, dpi + 48), false},
      {"unreadable values",
       {{"ShowState", "x"},
        {"NormalLeft", "a"},
        {"NormalTop", "b"},
        {"NormalRight", "c"},
        {"NormalBottom", "d"},
        {"PixelsPerInch", "e"}},
       false},
      {"incomplete", {{"NormalLeft", 100}, {"NormalTop", 200}}, false},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the keys of one case, such as the full set before
    // "incomplete", do not fill in the gaps of the next.
    stored().clear();
    store(c.values);
    auto w = showWindow();
    const QPoint expected =
        c.restored ? QPoint(c.values["NormalLeft"].toInt(), c.values["NormalTop"].toInt()) : centredPosition();
    EXPECT_EQ(w->pos(), expected) << c.what;
    // The size never depends on what is stored, whether the position was restored or not.
    EXPECT_EQ(w->size(), kDesigned) << c.what;
  }
}

}  // namespace
