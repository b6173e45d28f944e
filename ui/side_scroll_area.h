#pragma once
// Rows of controls that keep their natural size: where the window is
// narrower than they need they scroll sideways, a scroll bar showing below
// them, instead of making the window wider than its screen. They never
// scroll up and down: the area is always as tall as its rows, and its bar
// while that shows. A control that Tab reaches is scrolled into view.
#include <QScrollArea>

namespace veltra::ui {

class SideScrollArea : public QScrollArea {
  Q_OBJECT
 public:
  explicit SideScrollArea(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool needsBar() const;
  int rowsHeight() const;

  bool barShown_ = false;
};

}  // namespace veltra::ui
