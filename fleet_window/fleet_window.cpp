/*
 * Builds the fleet window: a unit table over a sorting and filtering proxy, state tabs with live
 * counts, and buttons whose handlers hand each run to FleetSession. A run goes button, then the
 * session call, then started(), which marks the chosen rows Waiting and the others Idle and
 * disables the run buttons; the session's runEnded then reaches onRunEnded, which enables them
 * again. Apply takes two runs: the form's accept starts a preview, previewReady opens
 * PreviewDialog, and its accept starts the write. Row changes arrive in batches from the RowInbox,
 * and any model signal schedules one recount of the tabs.
 */
#include "fleet_window/fleet_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>

#include "fleet_window/apply_dialog.h"
#include "fleet_window/audit_dialog.h"
#include "fleet_window/fleet_model.h"
#include "fleet_window/fleet_session.h"
#include "fleet_window/kept_selection.h"
#include "fleet_window/preview_dialog.h"
#include "fleet_window/row_facts.h"
#include "fleet_window/row_inbox.h"
#include "fleet_window/state_delegate.h"
#include "fleet_window/unit_filter.h"
#include "fleet_window/upload_dialog.h"
#include "ui/file_dialog.h"
#include "ui/guarded.h"
#include "ui/message_box.h"
#include "ui/screen_fit.h"
#include "ui_fleet_window.h"

namespace veltra::fleet_window {
namespace {

// Row updates reach the table at most this often: often enough to follow a
// run, rarely enough that a thousand units reporting at once leave the
// interface thread free.
constexpr int kBatchIntervalMs = 50;

// The state tabs, in the order they stand, and the word each one counts.
struct StateTab {
  // Stored as the tab's data and read back by updateCounts as the index into its counts array.
  StateGroup group;
  const char* name;
};
// updateCounts takes tab i's label from kStateTabs[i], so the tabs must be added in exactly this
// order and nowhere else.
constexpr StateTab kStateTabs[] = {
    {StateGroup::All, "All"},
    {StateGroup::Busy, "Working"},
    {StateGroup::Done, "Done"},
    {StateGroup::Failed, "Failed"},
    {StateGroup::Silent, "Silent"},
    {StateGroup::Stopped, "Stopped"},
    {StateGroup::NotStarted, "Not started"},
    {StateGroup::Offline, "Offline"},
};

// 1 gives "1 unit"; 0 and 3 give "0 units" and "3 units".
QString unitsText(qsizetype n) { return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? "unit" : "units"); }

// How many units a form acts on, named as the canary's list names them.
QString unitName(const UnitRow& row) {
  // The address alone when the MAC is empty, otherwise "address (mac)"; uploadRules lists canary
  // units this way.
  return row.unit.mac.isEmpty() ? row.unit.address
                                : row.unit.address + QStringLiteral(" (") + row.unit.mac + QLatin1Char(')');
}

}  // namespace

// Order matters below: the filter and selection wrap the model, the inbox's callback writes into
// model_, and the session takes the inbox by reference, so each must exist before the next.
FleetWindow::FleetWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::FleetWindow>()) {
  ui_->setupUi(this);
  memory_ = WindowMemory({ui_->rangesEdit, ui_->hostListEdit, ui_->adaptersCheck, ui_->timeoutSpin, ui_->resendSpin,
                          ui_->canarySpin, ui_->maxFailuresSpin});
  // The saved form values are filled in here; the window geometry and column widths wait for
  // restoreAtFirstShow.
  memory_.restoreFields();
  model_ = new FleetModel(this);
  filter_ = new UnitFilter(*model_, this);
  ui_->unitTable->setModel(filter_);
  selection_ = new KeptSelection(*ui_->unitTable, *model_, *filter_);
  ui_->unitTable->setItemDelegateForColumn(FleetModel::StateColumn, new StateDelegate(ui_->unitTable));
  ui_->unitTable->sortByColumn(FleetModel::AddressColumn, Qt::AscendingOrder);
  ui_->unitTable->verticalHeader()->hide();
  ui_->unitTable->horizontalHeader()->setSectionsMovable(true);
  // Room for the longest MAC and address in the table's font (and the sort mark); the state
  // column for "writing 13 of 13" and a reason's start. Widths the operator set come back at the first show.
  const QFontMetrics text = ui_->unitTable->fontMetrics();
  // Two header margins plus one line of text height; with a 4 px margin and 16 px text that adds
  // 24 px to the MAC and address columns.
  const int margin = 2 * ui_->unitTable->style()->pixelMetric(QStyle::PM_HeaderMargin) + text.height();
  QHeaderView& columns = *ui_->unitTable->horizontalHeader();
  // The state column gets no margin: its width is the sample text's alone.
  columns.resizeSection(FleetModel::StateColumn, text.horizontalAdvance(QStringLiteral("failed: no response; nothin")));
  columns.resizeSection(FleetModel::MacColumn, text.horizontalAdvance(QStringLiteral("00-00-00-00-00-00")) + margin);
  columns.resizeSection(FleetModel::AddressColumn, text.horizontalAdvance(QStringLiteral("255.255.255.255")) + margin);
  // Each batch the inbox hands over goes straight into the model, whose signals then schedule one
  // recount of the tabs.
  inbox_ = new RowInbox(
      kBatchIntervalMs, [this](std::vector<RowUpdate> batch) { model_->apply(std::move(batch)); }, this);

  session_ = new FleetSession(*inbox_, this);

  connect(ui_->filterEdit, &QLineEdit::textChanged, filter_, &UnitFilter::setText);
  setUpStateTabs();
  setUpTableMenu();
  connectActions();
  // Before any run: the run buttons are enabled and Stop is not, which also keeps Escape idle.
  setRunning(false);
  addShortcuts();
  // Once a second the stalled uploads are shown again and the age label's "ago" text moves on.
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, [this] {
    model_->showStalledUploads();
    showAge();
  });
  ticker_.start();
  // Called last, since it fills the model and counts the tabs, which must already exist.
  showRemembered();
}

// Saves again even after closeEvent has saved.
FleetWindow::~FleetWindow() { memory_.save(*this, *ui_->unitTable->horizontalHeader()); }

QTableView& FleetWindow::table() { return *ui_->unitTable; }
QSortFilterProxyModel& FleetWindow::sortedView() { return *filter_; }

void FleetWindow::setUpStateTabs() {
  QTabBar& tabs = *ui_->stateTabs;
  tabs.setDrawBase(false);
  tabs.setExpanding(false);
  // The arrows move between the tabs; the bar's scroll buttons are for the mouse.
  for (QWidget* scroll : tabs.findChildren<QWidget*>()) scroll->setFocusPolicy(Qt::NoFocus);
  for (const StateTab& tab : kStateTabs)
    tabs.setTabData(tabs.addTab(QString::fromLatin1(tab.name)), static_cast<int>(tab.group));
  connect(&tabs, &QTabBar::currentChanged, this,
          [this](int index) { filter_->setGroup(static_cast<StateGroup>(ui_->stateTabs->tabData(index).toInt())); });
  // One count per batch the table takes, however many signals it gives.
  countsDue_.setSingleShot(true);
  countsDue_.setInterval(0);
  connect(&countsDue_, &QTimer::timeout, this, &FleetWindow::updateCounts);
  const auto due = [this] { countsDue_.start(); };
  connect(model_, &QAbstractItemModel::rowsInserted, this, due);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, due);
  connect(model_, &QAbstractItemModel::dataChanged, this, due);
  connect(model_, &QAbstractItemModel::modelReset, this, due);
  // The first count, made before any model signal.
  updateCounts();
}

void FleetWindow::updateCounts() {
  // Each row adds one to its group; All is then set from rowCount, whatever stateGroup put there.
  int counts[kStateGroups] = {};
  for (const UnitRow& row : model_->rows()) ++counts[static_cast<int>(stateGroup(row))];
  counts[static_cast<int>(StateGroup::All)] = model_->rowCount();
  QTabBar& tabs = *ui_->stateTabs;
  for (int i = 0; i < tabs.count(); ++i) {
    const int group = tabs.tabData(i).toInt();
    const int n = counts[group];
    tabs.setTabText(i, QStringLiteral("%1 (%2)").arg(QLatin1String(kStateTabs[i].name)).arg(n));
    // For three failed units this reads "Show only the 3 units failed"; All gets a fixed text.
    tabs.setTabToolTip(i, group == static_cast<int>(StateGroup::All)
                              ? QStringLiteral("Show every unit")
                              : QStringLiteral("Show only the %1 %2")
                                    .arg(unitsText(n), QString::fromLatin1(kStateTabs[i].name).toLower()));
  }
}

// A read error goes to the status line; an empty inventory leaves foundAt_ invalid, so the age
// label stays blank.
void FleetWindow::showRemembered() {
  const auto read = session_->rememberedTable();
  if (!read) {
    showStatus(read.error());
    return;
  }
  const RememberedTable& remembered = *read;
  if (remembered.rows.empty()) return;
  std::vector<RowUpdate> rows;
  int offline = 0;
  for (const UnitRow& row : remembered.rows) {
    offline += row.unit.online ? 0 : 1;
    // A missing state in the update leaves the row's run state unchanged.
    rows.push_back(RowUpdate{row.key(), row, std::nullopt});
  }
  model_->apply(std::move(rows));
  // Counted now rather than when the zero-interval timer fires.
  updateCounts();
  foundAt_ = remembered.time;
  showAge();
  QString text = QStringLiteral("The last inventory, of %1 (%2): %3")
                     .arg(localTimeText(remembered.time), ageText(remembered.time, QDateTime::currentDateTimeUtc()),
                          unitsText(static_cast<qsizetype>(remembered.rows.size())));
  // For 40 units, 3 offline: "…: 40 units, 3 of them offline then. Find (F5) asks them now."
  if (offline > 0) text += QStringLiteral(", %1 of them offline then").arg(offline);
  showStatus(text + QStringLiteral(". Find (F5) asks them now."));
}

void FleetWindow::showAge() {
  if (!foundAt_.isValid()) {
    ui_->ageLabel->clear();
    return;
  }
  ui_->ageLabel->setText(
      QStringLiteral("Found %1 (%2)").arg(localTimeText(foundAt_), ageText(foundAt_, QDateTime::currentDateTimeUtc())));
}

void FleetWindow::connectActions() {
  // Every button is connected the same way: its handler runs inside ui::guarded.
  const auto on = [this](QPushButton* button, void (FleetWindow::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { ui::guarded(this, [this, handler] { (this->*handler)(); }); });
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

// Read from the spins at every call, so each run, and each upload rule text, uses the values shown
// at that moment.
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
  // Each kept key is looked up in the model and its row copied.
  for (const QString& key : selectedKeys()) rows.push_back(model_->unit(model_->rowOf(key)));
  return rows;
}

// Stop's enabled state also decides whether Escape clicks it.
void FleetWindow::setRunning(bool running) {
  for (QPushButton* b : {ui_->findButton, ui_->readButton, ui_->applyButton, ui_->uploadButton, ui_->retryButton})
    b->setEnabled(!running);
  ui_->stopButton->setEnabled(running);
}

// A refused start only shows its text: no row state changes, running_ stays as it was, and the
// buttons stay enabled.
void FleetWindow::started(Run run, const Result<void, QString>& start, const QString& what, const QStringList& keys) {
  if (!start) {
    ui::showError(this, start.error());
    return;
  }
  // The state column speaks of this run only.
  std::vector<RowUpdate> states;
  // Every row is touched: those whose key is in keys wait, the rest go Idle; Find passes no keys,
  // so all rows go Idle.
  for (const UnitRow& row : model_->rows())
    states.push_back(
        {row.key(), std::nullopt, RowState{keys.contains(row.key()) ? RowState::Kind::Waiting : RowState::Kind::Idle}});
  model_->apply(std::move(states));
  running_ = run;
  setRunning(true);
  QString status = what;
  // Only for runs with keys, e.g. "Reading 4 units… (2 units selected but hidden by the filter
  // left out)".
  if (const int hidden = selection_->hiddenCount(); hidden > 0 && !keys.isEmpty())
    status += QStringLiteral(" (%1 selected but hidden by the filter left out)").arg(unitsText(hidden));
  showStatus(status);
}

void FleetWindow::onFind() {
  FindInput input{ui_->rangesEdit->text(), ui_->hostListEdit->text(), ui_->adaptersCheck->isChecked()};
  // The session gets the whole table as a copy, taken here on the window's thread.
  started(Run::Find, session_->find(input, model_->rows(), runSettings()), QStringLiteral("Finding units…"), {});
}

void FleetWindow::onRead() {
  const std::vector<UnitRow> targets = selectedRows();
  started(Run::Read, session_->read(targets, model_->rows(), runSettings()),
          QStringLiteral("Reading %1…").arg(unitsText(static_cast<qsizetype>(targets.size()))), selectedKeys());
}

void FleetWindow::onApply() {
  // The count is fixed when the form opens and is what checkApply checks against.
  const int selected = static_cast<int>(selectedKeys().size());
  auto* form = new ApplyDialog(
      selected, [this, selected](const ApplyInput& input) { return session_->checkApply(input, selected); }, this);
  form->setAttribute(Qt::WA_DeleteOnClose);
  // The last choice comes back: a retry needs the same values, and a
  // cancelled preview should not cost the typing.
  if (lastApply_) form->setInput(*lastApply_);
  // finished follows both accept and reject, so the input is kept either way.
  connect(form, &QDialog::finished, this, [this, form] { lastApply_ = form->input(); });
  connect(form, &QDialog::accepted, this, [this] {
    // Targets and keys are taken from the selection at the moment of accepting.
    const std::vector<UnitRow> targets = selectedRows();
    started(Run::Preview, session_->preview(targets, model_->rows(), runSettings()),
            QStringLiteral("Reading the units for the preview; nothing is written yet…"), selectedKeys());
  });
  form->open();
}

void FleetWindow::onPreviewReady(const Preview& preview) {
  auto* dialog = new PreviewDialog(preview, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // All previewed keys, writable or not, so a rejection can clear each of their states.
  previewed_.clear();
  for (const PreviewUnit& u : preview.units) previewed_ << u.key;
  connect(dialog, &QDialog::accepted, this, [this, preview] {
    QStringList keys;
    // Only units the preview found writable wait; every other row goes Idle.
    for (const PreviewUnit& u : preview.units)
      if (u.writable()) keys << u.key;
    // The session writes the plan it kept from the preview; the table copy is taken now, at
    // acceptance.
    started(Run::Write, session_->write(runSettings(), model_->rows()), QStringLiteral("Writing…"), keys);
  });
  connect(dialog, &QDialog::rejected, this, [this] {
    // Nothing was written: the rows no longer speak of the preview.
    std::vector<RowUpdate> states;
    for (const QString& key : std::as_const(previewed_))
      if (model_->rowOf(key) >= 0) states.push_back({key, std::nullopt, RowState{}});
    model_->apply(std::move(states));
    showStatus(QStringLiteral("Nothing was written."));
  });
  dialog->open();
}

QString FleetWindow::uploadRules(const std::vector<UnitRow>& targets) const {
  const RunSettings s = runSettings();
  // Offline rows get nothing; the canary is the first of the others, in the table's order, as the run takes them.
  std::vector<const UnitRow*> sent;
  for (const UnitRow& row : targets)
    if (row.unit.online) sent.push_back(&row);
  QStringList rules;
  rules << QStringLiteral("a lost datagram sent again up to %1 times").arg(s.resend);
  // A canary needs fewer units than are sent: with canary 5 and 12 online units it names the first
  // 3 and "2 more"; with canary 12 and 12 online it says no canary; canary 0 adds nothing.
  if (s.canary > 0 && s.canary < sent.size()) {
    constexpr std::size_t kNamed = 3;
    QStringList names;
    for (std::size_t i = 0; i < s.canary && i < kNamed; ++i) names << unitName(*sent[i]);
    if (s.canary > kNamed) names << QStringLiteral("%1 more").arg(s.canary - kNamed);
    rules << QStringLiteral("the canary first: %1; the others only if none of them fails")
                 .arg(names.join(QStringLiteral(", ")));
  } else if (s.canary > 0) {
    rules << QStringLiteral("no canary: the canary of %1 is not fewer than the units selected").arg(s.canary);
  }
  if (s.maxFailures > 0) rules << QStringLiteral("no new unit after %1 failed or silent").arg(s.maxFailures);
  // sent is a subset of targets, so the difference cannot go below zero.
  if (const std::size_t offline = targets.size() - sent.size(); offline > 0)
    rules << QStringLiteral("%1 offline, sent nothing until a find sees %2 again")
                 .arg(unitsText(static_cast<qsizetype>(offline)),
                      offline == 1 ? QStringLiteral("it") : QStringLiteral("them"));
  return rules.join(QStringLiteral("; ")) + QLatin1Char('.');
}

void FleetWindow::onUpload() {
  const std::vector<UnitRow> targets = selectedRows();
  // Refused before any form opens.
  if (targets.empty()) {
    ui::showError(this, QStringLiteral("Select the units to upload to."));
    return;
  }
  auto* form = new UploadDialog(
      static_cast<int>(targets.size()), uploadRules(targets),
      [this](const UploadInput& input) { return session_->checkUpload(input); }, this);
  form->setAttribute(Qt::WA_DeleteOnClose);
  if (lastUpload_) form->setInput(*lastUpload_);
  connect(form, &QDialog::finished, this, [this, form] { lastUpload_ = form->input(); });
  connect(form, &QDialog::accepted, this, [this] {
    // The units come from the selection at acceptance, not from when the form opened.
    const std::vector<UnitRow> chosen = selectedRows();
    started(Run::Upload, session_->upload(chosen, runSettings()),
            QStringLiteral("Uploading to %1…").arg(unitsText(static_cast<qsizetype>(chosen.size()))), selectedKeys());
  });
  form->open();
}

void FleetWindow::onStop() {
  // Only a request: the buttons stay as they are until runEnded arrives.
  session_->stop();
  showStatus(QStringLiteral("Stopping: no new unit starts, a write ends between two commands…"));
}

void FleetWindow::onRunEnded(const QString& summary) {
  if (running_ == Run::Find) {
    // The find's time is when it ended, and only a find sets it.
    foundAt_ = QDateTime::currentDateTimeUtc();
    showAge();
  }
  running_ = Run::None;
  setRunning(false);
  showStatus(summary);
}

void FleetWindow::onExport() {
  std::vector<UnitRow> rows = selectedRows();
  QString which = QStringLiteral("the selected");
  // With nothing selected, the rows the filter shows, in the view's order.
  if (rows.empty()) {
    // What the table shows: with a filter, just those rows.
    for (int shown = 0; shown < filter_->rowCount(); ++shown)
      rows.push_back(model_->unit(filter_->mapToSource(filter_->index(shown, 0)).row()));
    which = filter_->filtering() ? QStringLiteral("those shown") : QStringLiteral("all");
  }
  if (rows.empty()) {
    // An empty table and a filter that hides every row get different messages.
    ui::showError(this, model_->rowCount() == 0 ? QStringLiteral("The table is empty: find units first.")
                                                : QStringLiteral("The filter shows no unit to export."));
    return;
  }
  const QStringList chosen = ui::runFileDialog(
      this, {ui::FileDialogRequest::Mode::Save, QStringLiteral("CSV (*.csv);;JSON (*.json)"), QStringLiteral("csv")});
  if (chosen.isEmpty()) return;
  // The session's error text is shown as it comes.
  if (const auto exported = session_->exportRows(chosen.front(), rows); !exported) {
    ui::showError(this, exported.error());
    return;
  }
  showStatus(QStringLiteral("Exported %1 (%2) to %3")
                 .arg(unitsText(static_cast<qsizetype>(rows.size())), which, QDir::toNativeSeparators(chosen.front())));
}

void FleetWindow::onAudit() {
  auto* dialog = new AuditDialog(
      FleetSession::auditPath(),
      [this](bool selectedOnly) {
        std::optional<std::vector<UnitRow>> about;
        // Checked means the current selection, possibly an empty list; unchecked passes no list at
        // all.
        if (selectedOnly) about = selectedRows();
        return session_->auditRecords(about);
      },
      this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void FleetWindow::onChooseHostList() {
  const QStringList chosen = ui::runFileDialog(
      this,
      {ui::FileDialogRequest::Mode::OpenOne, QStringLiteral("Host list (*.txt *.hosts *.list);;All files (*)"), {}});
  if (!chosen.isEmpty()) ui_->hostListEdit->setText(QDir::toNativeSeparators(chosen.front()));
}

void FleetWindow::addShortcuts() {
  // Each button has its Alt+letter; these are the keys operators expect on top.
  const auto add = [this](const QKeySequence& keys, auto action) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  // F5 goes through the Find button's click, so it takes the same path as the mouse.
  add(QKeySequence(Qt::Key_F5), [this] { ui_->findButton->animateClick(); });
  add(QKeySequence(Qt::Key_Escape), [this] {
    if (ui_->stopButton->isEnabled()) ui_->stopButton->animateClick();
  });
  add(QKeySequence::Find, [this] {
    ui_->filterEdit->setFocus(Qt::ShortcutFocusReason);
    ui_->filterEdit->selectAll();
  });
}

void FleetWindow::setUpTableMenu() {
  // Sorting, column widths and a unit's whole row without the mouse: the
  // menu key (or Shift+F10) on the table acts on the column of the current
  // cell, a right click on the column it points at, on a cell or a title.
  QTableView& table = *ui_->unitTable;
  // Context-menu events can arrive at the table, its viewport or its header, so all three are
  // watched.
  table.installEventFilter(this);
  table.viewport()->installEventFilter(this);
  table.horizontalHeader()->installEventFilter(this);
  // Return, or a double click, on a row: the whole unit.
  connect(&table, &QAbstractItemView::activated, this, &FleetWindow::showUnitInFull);
}

bool FleetWindow::eventFilter(QObject* watched, QEvent* event) {
  // Any other event goes on to the base filter.
  if (event->type() != QEvent::ContextMenu) return QWidget::eventFilter(watched, event);
  auto* menu = static_cast<QContextMenuEvent*>(event);
  QTableView& table = *ui_->unitTable;
  // The current cell's column is the default, kept for keyboard menus on the viewport.
  int column = table.currentIndex().column();
  if (watched == table.horizontalHeader()) {
    // On the header, the column under the point, or -1 where there is none.
    column = table.horizontalHeader()->logicalIndexAt(menu->pos());
  } else if (watched == table.viewport() && menu->reason() != QContextMenuEvent::Keyboard) {
    column = table.indexAt(menu->pos()).column();
  }
  QPoint at = menu->globalPos();
  if (menu->reason() == QContextMenuEvent::Keyboard && table.currentIndex().isValid())
    at = table.viewport()->mapToGlobal(table.visualRect(table.currentIndex()).center());
  onTableMenu(at, column);
  // The event is consumed, so the watched widget's own menu never shows.
  return true;
}

void FleetWindow::onTableMenu(const QPoint& at, int column) {
  QTableView& table = *ui_->unitTable;
  // A click outside every column acts on the address column.
  if (column < 0) column = FleetModel::AddressColumn;
  const QString title = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("tableMenu"));
  menu.addAction(QStringLiteral("Sort by %1, &ascending").arg(title), this,
                 [&table, column] { table.sortByColumn(column, Qt::AscendingOrder); });
  menu.addAction(QStringLiteral("Sort by %1, &descending").arg(title), this,
                 [&table, column] { table.sortByColumn(column, Qt::DescendingOrder); });
  menu.addSeparator();
  menu.addAction(QStringLiteral("&Fit %1 to its contents").arg(title), this,
                 [&table, column] { table.resizeColumnToContents(column); });
  menu.addAction(QStringLiteral("Fit &every column to its contents"), this,
                 [&table] { table.resizeColumnsToContents(); });
  menu.addSeparator();
  QAction* whole = menu.addAction(QStringLiteral("&Show the unit in full…"), this, &FleetWindow::showUnitInFull);
  // The same key already opens the unit through the table's activated signal.
  whole->setShortcut(QKeySequence(Qt::Key_Return));
  // Greyed out when there is no current cell.
  whole->setEnabled(table.currentIndex().isValid());
  menu.exec(at);
}

void FleetWindow::showUnitInFull() {
  const QModelIndex current = ui_->unitTable->currentIndex();
  if (!current.isValid()) return;
  // The current index belongs to the proxy and is mapped to the model's row.
  const int row = filter_->mapToSource(current).row();
  QStringList lines;
  for (int c = 0; c < model_->columnCount(); ++c) {
    const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QString value = model_->index(row, c).data().toString();
    // The findings cell is replaced by every finding, one per indented line.
    if (c == model_->findingsColumn()) value = model_->unit(row).findings.join(QStringLiteral("\n  "));
    // An empty value shows as "-".
    lines << title + QStringLiteral(": ") + (value.isEmpty() ? QStringLiteral("-") : value);
  }
  ui::showMessage(this, lines.join(QLatin1Char('\n')));
}

// Only the kept selection's shown keys, which is also what started() marks and what the
// hidden-count note excludes.
QStringList FleetWindow::selectedKeys() const { return selection_->shownKeys(); }

void FleetWindow::selectKeys(const QStringList& keys) { selection_->select(keys); }

void FleetWindow::onRetryFailed() {
  // Exactly those rows: none may stay hidden by the filter.
  ui_->filterEdit->clear();
  ui_->stateTabs->setCurrentIndex(0);
  QStringList keys;
  for (int row = 0; row < model_->rowCount(); ++row)
    if (model_->unit(row).state.wantsRetry()) keys << model_->unit(row).key();
  selectKeys(keys);
  QString text =
      keys.isEmpty()
          ? QStringLiteral("No unit failed or was left out in the last run.")
          : QStringLiteral("%1 selected: those that failed or were not reached.").arg(unitsText(keys.size()));
  // The hint appears only when an upload or apply form was filled in before.
  if (!keys.isEmpty() && (lastUpload_ || lastApply_))
    text += QStringLiteral(" Upload… and Apply… offer the file and values of the last run again.");
  showStatus(text);
}

void FleetWindow::showStatus(const QString& text) { ui_->statusLabel->showMessage(text); }

void FleetWindow::showEvent(QShowEvent* event) {
  // The remembered geometry and column widths come back here, replacing the constructor's widths.
  memory_.restoreAtFirstShow(*this, *ui_->unitTable->horizontalHeader());
  QWidget::showEvent(event);
}

void FleetWindow::closeEvent(QCloseEvent* event) {
  memory_.save(*this, *ui_->unitTable->horizontalHeader());
  QWidget::closeEvent(event);
}

}  // namespace veltra::fleet_window
