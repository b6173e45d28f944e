#pragma once
// How a cell of the unit list is drawn: its text placed by the list's own
// alignment rule, in the colours the list gives the cell's state.
#include <QStyledItemDelegate>

class QPainter;

namespace veltra::app {

enum class CellAlignment { Left, Right, Centre };

// Fills the cell with the painter's brush, then draws the text two pixels
// below the cell's top, clipped to the cell.
void writeTextAligned(QPainter& canvas, const QRect& cell, CellAlignment alignment, const QString& text);

// Every cell of the unit list is drawn centred.
class CentredCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace veltra::app
