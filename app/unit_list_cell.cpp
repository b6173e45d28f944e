/*
 * Draws unit-list cells by hand. The delegate picks highlight or base colours from the cell's
 * selected state, and writeTextAligned fills the cell, then places the text with a two-pixel
 * margin, clipped to the cell.
 */
#include "app/unit_list_cell.h"

#include <QPainter>

namespace veltra::app {

void writeTextAligned(QPainter& canvas, const QRect& cell, CellAlignment alignment, const QString& text) {
  const int left = cell.left();
  const int right = cell.left() + cell.width();  // exclusive edge, as the grid's cell rectangle
  const int w = canvas.fontMetrics().horizontalAdvance(text);
  // drawText takes a baseline, so the font ascent is added to this top below.
  const int y = cell.top() + 2;
  int x = left + 2;
  if (alignment == CellAlignment::Right) x = right - w - 2;
  // Centre, for example: a cell at left 0, 132 wide, with text 60 wide gives x = (132 - 60 - 2) /
  // 2 = 35.
  if (alignment == CellAlignment::Centre) x = left + (right - left - w - 2) / 2;
  // The painter's brush fills the whole cell first, so the brush the delegate sets becomes the
  // background.
  canvas.fillRect(cell, canvas.brush());
  canvas.save();
  // Clipping inside save and restore keeps long text within the cell without leaving the clip set
  // for the caller.
  canvas.setClipRect(cell);
  canvas.drawText(QPoint(x, y + canvas.fontMetrics().ascent()), text);
  canvas.restore();
}

void CentredCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Selected cells use the palette's highlight colours, the rest base and text; no style drawing
  // or focus frame is added.
  const bool selected = option.state & QStyle::State_Selected;
  painter->save();
  painter->setBrush(option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  writeTextAligned(*painter, option.rect, CellAlignment::Centre, index.data().toString());
  painter->restore();
}

}  // namespace veltra::app
