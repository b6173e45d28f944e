#include "fleet_window/fleet_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QItemSelection>
#include <QShortcut>
#include <QStyle>
#include <QSortFilterProxyModel>

#include "fleet_window/apply_dialog.h"
#include "fleet_window/audit_dialog.h"
#include "fleet_window/fleet_model.h"
#include "fleet_window/fleet_session.h"
#include "fleet_window/preview_dialog.h"
#include "fleet_window/row_inbox.h"
#include "fleet_window/state_delegate.h"
#include "fleet_window/upload_dialog.h"
#include "ui/file_dialog.h"
#include "ui/guarded.h"
#include "ui/message_box.h"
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
  // Room for the longest MAC and address in the table's font (and the sort mark); the state
  // column for "writing 13 of 13" and a reason's start. Widths the operator set come back at the first show.
  const QFontMetrics text = ui_->unitTable->fontMetrics();
  const int margin = 2 * ui_->unitTable->style()->pixelMetric(QStyle::PM_HeaderMargin) + text.height();
  QHeaderView& columns = *ui_->unitTable->horizontalHeader();
  columns.resizeSection(FleetModel::StateColumn, text.horizontalAdvance(QStringLiteral("failed: no response; nothin")));
  columns.resizeSection(FleetModel::MacColumn, text.horizontalAdvance(QStringLiteral("00-00-00-00-00-00")) + margin);
  columns.resizeSection(FleetModel::AddressColumn, text.horizontalAdvance(QStringLiteral("255.255.255.255")) + margin);
  inbox_ = new RowInbox(
      kBatchIntervalMs, [this](std::vector<RowUpdate> batch) { model_->apply(std::move(batch)); }, this);

  session_ = new FleetSession(*inbox_, this);

  connect(ui_->filterEdit, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);
  connectActions();
  setRunning(false);
  addShortcuts();
}

FleetWindow::~FleetWindow() { memory_.save(*this, *ui_->unitTable->horizontalHeader()); }

QTableView& FleetWindow::table() { return *ui_->unitTable; }

void FleetWindow::connectActions() {
  const auto on = [this](QPushButton* button, void (FleetWindow::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] { ui::guarded(this, [this, handler] { (this->*handler)(); }); });
  };
  on(ui_->findButton, &FleetWindow::onFind);
  on(ui_->readButton, &FleetWindow::onRead);
  on(ui_->applyButton, &FleetWindow::onApply);
  on(ui_->uploadButton, &FleetWindow::onUpload);
  on(ui_->stopButton, &FleetWindow::onStop);
  on(ui_->retryButton, &FleetWindow::onRetryFailed);
  on(ui_->exportButton, &FleetWindow::onExport);
  on(ui_->auditButton, &FleetWindow::onAudit);
  on(ui_->hostListButton, &FleetWindow::onChooseHostList);
  connect(session_, &FleetSession::runEnded, this, &FleetWindow::onRunEnded);
  connect(session_, &FleetSession::previewReady, this, &FleetWindow::onPreviewReady);
}

RunSettings FleetWindow::runSettings() const {
  RunSettings s;
  s.timeoutMs = ui_->timeoutSpin->value();
  s.resend = ui_->resendSpin->value();
  s.canary = static_cast<std::size_t>(ui_->canarySpin->value());
  s.maxFailures = static_cast<std::size_t>(ui_->maxFailuresSpin->value());
  return s;
}

std::vector<UnitRow> FleetWindow::selectedRows() const {
  std::vector<UnitRow> rows;
  for (const QString& key : selectedKeys()) rows.push_back(model_->unit(model_->rowOf(key)));
  return rows;
}

void FleetWindow::setRunning(bool running) {
  for (QPushButton* b : {ui_->findButton, ui_->readButton, ui_->applyButton, ui_->uploadButton, ui_->retryButton})
    b->setEnabled(!running);
  ui_->stopButton->setEnabled(running);
}

void FleetWindow::started(const QString& refusal, const QString& what, const QStringList& keys) {
  if (!refusal.isEmpty()) {
    ui::showError(this, refusal);
    return;
  }
  // The state column speaks of this run only.
  std::vector<RowUpdate> states;
  for (const UnitRow& row : model_->rows())
    states.push_back({row.key(), std::nullopt, RowState{keys.contains(row.key()) ? RowState::Kind::Waiting
                                                                                  : RowState::Kind::Idle}});
  model_->apply(std::move(states));
  setRunning(true);
  showStatus(what);
}

void FleetWindow::onFind() {
  FindInput input{ui_->rangesEdit->text(), ui_->hostListEdit->text(), ui_->adaptersCheck->isChecked()};
  started(session_->find(input, model_->rows(), runSettings()), QStringLiteral("Finding units…"), {});
}

void FleetWindow::onRead() {
  const std::vector<UnitRow> targets = selectedRows();
  started(session_->read(targets, model_->rows(), runSettings()),
          QStringLiteral("Reading %1 %2…").arg(targets.size()).arg(targets.size() == 1 ? "unit" : "units"),
          selectedKeys());
}

void FleetWindow::onApply() {
  const int selected = static_cast<int>(selectedKeys().size());
  auto* form = new ApplyDialog(
      selected, [this, selected](const ApplyInput& input) { return session_->checkApply(input, selected); }, this);
  form->setAttribute(Qt::WA_DeleteOnClose);
  connect(form, &QDialog::accepted, this, [this] {
    const std::vector<UnitRow> targets = selectedRows();
    started(session_->preview(targets, model_->rows(), runSettings()),
            QStringLiteral("Reading the units for the preview; nothing is written yet…"), selectedKeys());
  });
  form->open();
}

void FleetWindow::onPreviewReady(const Preview& preview) {
  auto* dialog = new PreviewDialog(preview, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, preview] {
    QStringList keys;
    for (const PreviewUnit& u : preview.units)
      if (u.writable()) keys << u.key;
    started(session_->write(runSettings()), QStringLiteral("Writing…"), keys);
  });
  connect(dialog, &QDialog::rejected, this, [this] { showStatus(QStringLiteral("Nothing was written.")); });
  dialog->open();
}

void FleetWindow::onUpload() {
  const int selected = static_cast<int>(selectedKeys().size());
  if (selected == 0) {
    ui::showError(this, QStringLiteral("Select the units to upload to."));
    return;
  }
  const RunSettings s = runSettings();
  QStringList rules;
  rules << QStringLiteral("a lost datagram sent again up to %1 times").arg(s.resend);
  if (s.canary > 0)
    rules << QStringLiteral("the first %1 first, the others only if none of them fails").arg(s.canary);
  if (s.maxFailures > 0) rules << QStringLiteral("no new unit after %1 failed or silent").arg(s.maxFailures);
  auto* form = new UploadDialog(
      selected, rules.join(QStringLiteral("; ")) + QLatin1Char('.'),
      [this](const UploadInput& input) { return session_->checkUpload(input); }, this);
  form->setAttribute(Qt::WA_DeleteOnClose);
  connect(form, &QDialog::accepted, this, [this] {
    const std::vector<UnitRow> targets = selectedRows();
    started(session_->upload(targets, runSettings()),
            QStringLiteral("Uploading to %1 %2…").arg(targets.size()).arg(targets.size() == 1 ? "unit" : "units"),
            selectedKeys());
  });
  form->open();
}

void FleetWindow::onStop() {
  session_->stop();
  showStatus(QStringLiteral("Stopping: no new unit starts, a write ends between two commands…"));
}

void FleetWindow::onRunEnded(const QString& summary) {
  setRunning(false);
  showStatus(summary);
}

void FleetWindow::onExport() {
  std::vector<UnitRow> rows = selectedRows();
  const bool all = rows.empty();
  if (all) rows = model_->rows();
  if (rows.empty()) {
    ui::showError(this, QStringLiteral("The table is empty: find units first."));
    return;
  }
  const QStringList chosen = ui::runFileDialog(
      this, {ui::FileDialogRequest::Mode::Save, QStringLiteral("CSV (*.csv);;JSON (*.json)"), QStringLiteral("csv")});
  if (chosen.isEmpty()) return;
  if (const QString problem = session_->exportRows(chosen.front(), rows); !problem.isEmpty()) {
    ui::showError(this, problem);
    return;
  }
  showStatus(QStringLiteral("Exported %1 %2 (%3) to %4")
                 .arg(rows.size())
                 .arg(rows.size() == 1 ? "unit" : "units", all ? "all" : "the selected")
                 .arg(QDir::toNativeSeparators(chosen.front())));
}

void FleetWindow::onAudit() {
  auto* dialog = new AuditDialog(
      FleetSession::auditPath(),
      [this](bool selectedOnly) {
        QStringList hosts;
        if (selectedOnly)
          for (const UnitRow& row : selectedRows()) hosts << row.unit.address;
        QString problem;
        QStringList lines = session_->auditLines(hosts, problem);
        if (!problem.isEmpty()) lines << problem;
        return lines;
      },
      this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void FleetWindow::onChooseHostList() {
  const QStringList chosen = ui::runFileDialog(
      this, {ui::FileDialogRequest::Mode::OpenOne, QStringLiteral("Host list (*.txt *.hosts *.list);;All files (*)"), {}});
  if (!chosen.isEmpty()) ui_->hostListEdit->setText(QDir::toNativeSeparators(chosen.front()));
}

void FleetWindow::addShortcuts() {
  // Each button has its Alt+letter; these are the keys operators expect on top.
  const auto add = [this](const QKeySequence& keys, auto action) {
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
  for (int row : viewRows) keys << model_->unit(proxy_->mapToSource(proxy_->index(row, 0)).row()).key();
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
    if (model_->unit(row).state.wantsRetry()) keys << model_->unit(row).key();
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
