/*
 * Saves and restores the main window's place across runs through QSettings. loadPlacement and
 * savePlacement read and write the show state, the normal rectangle (left, top, and exclusive
 * right and bottom) and the screen DPI. restoredPosition decides whether the stored position fits
 * the present screens. PlacementStore ties these steps to the window's life: restoreAtFirstShow
 * acts at the first show, and saveAtClose, or saveAtDestruction when no close came, stores the
 * placement only if the window was shown in this run.
 */
#include "app/placement_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <cmath>

namespace veltra::app {

namespace {

const QString kGroup = QStringLiteral("Form1");
const QString kState = QStringLiteral("ShowState");
const QString kLeft = QStringLiteral("NormalLeft");
const QString kTop = QStringLiteral("NormalTop");
const QString kRight = QStringLiteral("NormalRight");
const QString kBottom = QStringLiteral("NormalBottom");
const QString kDpi = QStringLiteral("PixelsPerInch");

// The organisation and application names choose the storage location; changing them loses
// previously saved placements.
QSettings storage() { return QSettings(QStringLiteral("Ostrel"), QStringLiteral("MIRELL")); }

int screenDpi(const QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  // Rounded logical DPI of the window's screen, or of the primary screen; it is 0 when there is no
  // screen, which then matches only a placement stored with 0.
  return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 0;
}

QList<QRect> screenRects() {
  QList<QRect> rects;
  for (const QScreen* s : QGuiApplication::screens()) rects.push_back(s->geometry());
  return rects;
}

void centre(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Centred on the primary screen's available area: an area at 0,0 of 1920 by 1040 and a 600 by
  // 400 window give 660, 320.
  window.move(area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2);
}

ShowState stateOf(const QWidget& window) {
  // Minimized is tested first, so a window that is both minimized and maximized saves as
  // Minimized.
  if (window.isMinimized()) return ShowState::Minimized;
  if (window.isMaximized()) return ShowState::Maximized;
  return ShowState::Normal;
}

// The rectangle the window has when neither minimized nor maximized, frame
// included: what the window was moved to, not where a minimized one sits.
QRect normalRect(const QWidget& window) {
  // For a normal window, pos() is the frame's top-left, which is paired with the frame size.
  if (!window.isMaximized()) return QRect(window.pos(), window.frameGeometry().size());
  // When maximized, normalGeometry gives the client area, so the frame offset is subtracted to get
  // the frame's top-left. The size is the maximized frame size, but only the top-left is used when
  // restoring.
  const QPoint frameOffset = window.geometry().topLeft() - window.pos();
  const QRect inner = window.normalGeometry();
  return QRect(inner.topLeft() - frameOffset, window.frameGeometry().size());
}

}  // namespace

std::optional<Placement> loadPlacement() {
  QSettings s = storage();
  s.beginGroup(kGroup);
  for (const QString& key : {kState, kLeft, kTop, kRight, kBottom, kDpi}) {
    // A single missing key means nothing usable is stored; no partial placement is returned.
    if (!s.contains(key)) return std::nullopt;
  }
  bool ok[6] = {};
  const int state = s.value(kState).toInt(&ok[0]);
  const int left = s.value(kLeft).toInt(&ok[1]);
  const int top = s.value(kTop).toInt(&ok[2]);
  const int right = s.value(kRight).toInt(&ok[3]);
  const int bottom = s.value(kBottom).toInt(&ok[4]);
  const int dpi = s.value(kDpi).toInt(&ok[5]);
  // A value that does not read as an integer also rejects the whole placement.
  for (bool b : ok) {
    if (!b) return std::nullopt;
  }
  // Only the three ShowState values 1 to 3 are accepted.
  if (state < 1 || state > 3) return std::nullopt;
  Placement p;
  p.state = static_cast<ShowState>(state);
  // Stored right and bottom are exclusive, and QRect's corners are inclusive: left 100 and right
  // 700 give x 100 to 699, width 600.
  p.normal = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
  p.dpi = dpi;
  return p;
}

void savePlacement(const Placement& placement) {
  QSettings s = storage();
  s.beginGroup(kGroup);
  s.setValue(kState, static_cast<int>(placement.state));
  // Left, top, right, bottom with right and bottom exclusive, as window
  // rectangles are usually written down.
  s.setValue(kLeft, placement.normal.left());
  s.setValue(kTop, placement.normal.top());
  // left plus width, not QRect::right(), which would be one less.
  s.setValue(kRight, placement.normal.left() + placement.normal.width());
  s.setValue(kBottom, placement.normal.top() + placement.normal.height());
  s.setValue(kDpi, placement.dpi);
  s.endGroup();
  s.sync();
  // A failed write only warns; closing goes on as usual.
  if (s.status() != QSettings::NoError) {
    qWarning("veltra-setup: the window placement could not be stored");
  }
}

std::optional<QPoint> restoredPosition(const std::optional<Placement>& stored, int currentDpi,
                                       const QList<QRect>& screens, QSize size) {
  // A placement saved at another DPI is ignored, and the window stays centred.
  if (!stored || stored->dpi != currentDpi) return std::nullopt;
  const QRect placed(stored->normal.topLeft(), size);
  for (const QRect& screen : screens) {
    // The stored top-left with the present size only has to overlap one screen by at least a
    // pixel.
    if (screen.intersects(placed)) return placed.topLeft();
  }
  return std::nullopt;
}

void PlacementStore::restoreAtFirstShow(QWidget& window) {
  // shown_ also allows saving later; only the first call gets past it.
  if (shown_) return;
  shown_ = true;
  const std::optional<Placement> stored = loadPlacement();
  // The frame size is used to match the frame rectangle that the save stores.
  if (const auto pos = restoredPosition(stored, screenDpi(window), screenRects(), window.frameGeometry().size())) {
    window.move(*pos);
  } else {
    centre(window);
  }
  // A placement rejected for its DPI or for lying off every screen still applies its stored state
  // to the centred window.
  if (!stored) return;
  switch (stored->state) {
    case ShowState::Normal: break;
    case ShowState::Minimized: window.setWindowState(window.windowState() | Qt::WindowMinimized); break;
    case ShowState::Maximized: window.setWindowState(window.windowState() | Qt::WindowMaximized); break;
  }
}

void PlacementStore::saveAtClose(const QWidget& window) {
  // A window never shown in this run saves nothing, so its unplaced geometry never overwrites the
  // stored place.
  if (!shown_) return;
  savePlacement(Placement{stateOf(window), normalRect(window), screenDpi(window)});
  saved_ = true;
}

void PlacementStore::saveAtDestruction(const QWidget& window) {
  if (!saved_) saveAtClose(window);
}

}  // namespace veltra::app
