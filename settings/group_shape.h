#pragma once
// A coloured rectangle with a dotted outline that lies behind a group of
// controls and sets the group apart from its neighbours.
#include <QColor>
#include <QWidget>

namespace veltra::settings {

class GroupShape : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor fill READ fill WRITE setFill)
 public:
  explicit GroupShape(QWidget* parent = nullptr);
  QColor fill() const { return fill_; }
  void setFill(const QColor& fill);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_ = Qt::white;
};

}  // namespace veltra::settings
