#include "fleet_window/fleet_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QShortcut>
#include <QSortFilterProxyModel>

#include "fleet_window/fleet_model.h"
#include "fleet_window/row_inbox.h"
#include "fleet_window/state_delegate.h"
#include "ui_fleet_window.h"

namespace veltra::fleet_window {
namespace {

// Row updates reach the table at most this often: often enough to follow a
// run, rarely enough that a thousand units reporting at once leave the
// interface thread free.
constexpr int kBatchIntervalMs = 50;

}  // namespace

FleetWindow::FleetWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::FleetWindow>()) {
  ui_->setupUi(this);
  model_ = new FleetModel(this);
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(model_);
  proxy_->setSortRole(FleetModel::SortRole);
  proxy_->setFilterKeyColumn(-1);  // every column
  proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  proxy_->setDynamicSortFilter(true);
  ui_->unitTable->setModel(proxy_);
  ui_->unitTable->setItemDelegateForColumn(FleetModel::StateColumn, new StateDelegate(ui_->unitTable));
  ui_->unitTable->sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  ui_->unitTable->verticalHeader()->hide();
  ui_->unitTable->horizontalHeader()->setSectionsMovable(true);
  ui_->unitTable->horizontalHeader()->resizeSection(FleetModel::StateColumn, 170);
  inbox_ = new RowInbox(
      kBatchIntervalMs, [this](std::vector<RowUpdate> batch) { model_->apply(std::move(batch)); }, this);

  connect(ui_->filterEdit, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);
  connect(ui_->retryButton, &QPushButton::clicked, this, &FleetWindow::onRetryFailed);
  ui_->stopButton->setEnabled(false);
  addShortcuts();
}

FleetWindow::~FleetWindow() { memory_.save(*this, *ui_->unitTable->horizontalHeader()); }

QTableView& FleetWindow::table() { return *ui_->unitTable; }

void FleetWindow::addShortcuts() {
  // Each button has its Alt+letter; these are the keys operators expect on top.
  const auto add = [this](QKeySequence keys, auto action) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  add(QKeySequence(Qt::Key_F5), [this] { ui_->findButton->animateClick(); });
  add(QKeySequence(Qt::Key_Escape), [this] {
    if (ui_->stopButton->isEnabled()) ui_->stopButton->animateClick();
  });
  add(QKeySequence::Find, [this] {
    ui_->filterEdit->setFocus(Qt::ShortcutFocusReason);
    ui_->filterEdit->selectAll();
  });
}

QStringList FleetWindow::selectedKeys() const {
  QStringList keys;
  const QModelIndexList rows = ui_->unitTable->selectionModel()->selectedRows();
  QList<int> viewRows;
  for (const QModelIndex& index : rows) viewRows << index.row();
  std::sort(viewRows.begin(), viewRows.end());
  for (int row : viewRows) keys << model_->unit(proxy_->mapToSource(proxy_->index(row, 0)).row()).key;
  return keys;
}

void FleetWindow::selectKeys(const QStringList& keys) {
  QItemSelection selection;
  for (const QString& key : keys) {
    const int row = model_->rowOf(key);
    if (row < 0) continue;
    const QModelIndex shown = proxy_->mapFromSource(model_->index(row, 0));
    if (!shown.isValid()) continue;
    selection.select(shown, shown.siblingAtColumn(proxy_->columnCount() - 1));
  }
  ui_->unitTable->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FleetWindow::onRetryFailed() {
  // Exactly those rows: none may stay hidden by the filter.
  ui_->filterEdit->clear();
  QStringList keys;
  for (int row = 0; row < model_->rowCount(); ++row)
    if (model_->unit(row).state.wantsRetry()) keys << model_->unit(row).key;
  selectKeys(keys);
  showStatus(keys.isEmpty() ? QStringLiteral("No unit failed or was left out in the last run.")
                            : QStringLiteral("%1 %2 selected: those that failed or were not reached.")
                                  .arg(keys.size())
                                  .arg(keys.size() == 1 ? "unit" : "units"));
}

void FleetWindow::showStatus(const QString& text) { ui_->statusLabel->setText(text); }

void FleetWindow::showEvent(QShowEvent* event) {
  memory_.restoreAtFirstShow(*this, *ui_->unitTable->horizontalHeader());
  QWidget::showEvent(event);
}

void FleetWindow::closeEvent(QCloseEvent* event) {
  memory_.save(*this, *ui_->unitTable->horizontalHeader());
  QWidget::closeEvent(event);
}

}  // namespace veltra::fleet_window
