/*
 * Paints the state column: rows whose StateRole is Writing or Uploading get the item's background
 * and then a progress bar in the view's style, with the row's display text on the bar; every other
 * state is painted by the standard delegate.
 */
#include "fleet_window/state_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include "fleet_window/fleet_model.h"

namespace veltra::fleet_window {

void StateDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto kind = static_cast<RowState::Kind>(index.data(FleetModel::StateRole).toInt());
  if (kind != RowState::Kind::Writing && kind != RowState::Kind::Uploading) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The selection's background first, so a selected row stays marked.
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  // Without this the item's own text would be drawn under the bar's copy of it.
  background.text.clear();
  const QWidget* view = option.widget;
  QStyle* style = view ? view->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

  const QString text = index.data(Qt::DisplayRole).toString();
  QStyleOptionProgressBar bar;
  bar.rect = option.rect.adjusted(1, 1, -1, -1);
  bar.state = option.state | QStyle::State_Horizontal;
  bar.minimum = 0;
  // ProgressRole is read on a 0 to 1000 scale: a value of 250 fills a quarter of the bar.
  bar.maximum = 1000;
  bar.progress = index.data(FleetModel::ProgressRole).toInt();
  bar.text = text;
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, view);
}

}  // namespace veltra::fleet_window
