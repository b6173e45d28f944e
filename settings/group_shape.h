#pragma once
// A coloured rectangle with a dotted outline that lies behind a group of
// controls and sets the group apart from its neighbours.
#include <QColor>
#include <QWidget>

class GroupShape : public QWidget {
  Q_OBJECT
 public:
  GroupShape(const QColor& fill, QWidget* parent = nullptr);
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
};
