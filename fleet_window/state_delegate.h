#pragma once
// Draws the state column: a progress bar while a unit is being written to or
// uploaded to, with the state's text on it; plain text otherwise.
#include <QStyledItemDelegate>

namespace veltra::fleet_window {

class StateDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace veltra::fleet_window
