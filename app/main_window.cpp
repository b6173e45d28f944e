/*
 * Runs the main window: it finds units by broadcast, by a typed IPv4 address or by a resolved host
 * name, lists each replying sender once in a table whose last row always stays empty, and writes a
 * time-stamped line on top of the client log. Every reply passes through decodeReply, whether it
 * answers discovery or a request the settings dialog sends through sendRequest. While that dialog
 * is visible it gets the reply; otherwise the reply is listed and logged. selectMode and
 * selectedAddress, set by the select handlers, decide which address is shown and whether requests
 * go out at all.
 */
#include "app/main_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTime>

#include "app/unit_list_cell.h"
#include "link/core/hex.h"
#include "link/core/requests.h"
#include "link/net/host_lookup.h"
#include "link/net/latin1.h"
#include "link/net/request_channel.h"
#include "settings/unit_settings_dialog.h"
#include "ui/field_colour.h"
#include "ui/form_properties.h"
#include "ui/guarded.h"
#include "ui/message_box.h"
#include "ui_main_window.h"
#include "wsf/window/wsf_builder_dialog.h"

using namespace veltra;

namespace {

// Limited broadcast: with broadcast enabled on the client, the unit query reaches every unit on
// the local segment.
constexpr auto kBroadcastAddress = "255.255.255.255";
// Port text logged and listed whenever the real sender port is not passed on: for replies to
// sendRequest and for host-name selections.
constexpr auto kNoSenderPort = "33333";

}  // namespace

// The Designer form is set up before anything touches ui_ members; the client starts with the
// default timeout, which prepareForShowing later replaces with the spin box value.
MainWindow::MainWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::MainWindow>()) {
  ui_->setupUi(this);
  ui::applyFormProperties(*this);
  // Only the title and close-button hints are requested, plus the Windows fixed-size hint.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // Designer files give a table one width for all its columns.
  ui_->unitList->setColumnWidth(0, 132);
  ui_->unitList->setColumnWidth(1, 58);
  // The delegate is parented to the table, which owns and deletes it; it draws every cell centred.
  ui_->unitList->setItemDelegate(new CentredCellDelegate(ui_->unitList));
  // Tab stops under the column titles above the log; Designer files hold one
  // distance for all of them.
  QTextOption option = ui_->clientLog->document()->defaultTextOption();
  // One stop for each tab that addLog puts after the time, the address and the port.
  option.setTabArray({80.0, 172.0, 252.0});
  ui_->clientLog->document()->setDefaultTextOption(option);
  connectControls();

  client_.setBroadcastEnabled(true);
  client_.setReceiveTimeout(net::UdpClient::kDefaultReceiveTimeoutMs);
  // Client status text becomes a log line with empty address and port columns.
  client_.setStatusHandler([this](const QString& text) { onClientStatus(text); });
}

// The handler is cleared first so nothing the client reports during teardown reaches addLog on a
// half-destroyed window; the placement is written here only if closeEvent did not already store
// it.
MainWindow::~MainWindow() {
  client_.setStatusHandler({});
  placementStore_.saveAtDestruction(*this);
  ipWatch_.finish(QStringLiteral("iphist.dat"));
}

// Non-owning pointers: Windows owns both dialogs and destroys them before this window. Either may
// be null, and every use checks.
void MainWindow::setDialogs(UnitSettingsDialog* settings, WsfBuilderDialog* builder) {
  settingsDialog_ = settings;
  builder_ = builder;
}

void MainWindow::connectControls() {
  // Errors that a handler does not catch end it and show in the error box;
  // "Select by IP" catches its own.
  connect(ui_->broadcastButton, &QPushButton::clicked, this,
          [this] { ui::guarded(this, [this] { onBroadcastClicked(); }); });
  // Not wrapped in guarded: onSelectByIpClicked catches std::exception itself and marks the field
  // red instead of showing the error box.
  connect(ui_->selectByIpButton, &QPushButton::clicked, this, [this] { onSelectByIpClicked(); });
  connect(ui_->selectByUrlButton, &QPushButton::clicked, this,
          [this] { ui::guarded(this, [this] { onSelectByUrlClicked(); }); });
  connect(ui_->clearLogButton, &QPushButton::clicked, this, [this] { onClearLogClicked(); });
  connect(ui_->makeWsfButton, &QPushButton::clicked, this, [this] { onMakeWsfClicked(); });
  connect(ui_->unitList, &QTableWidget::cellDoubleClicked, this,
          [this](int, int) { ui::guarded(this, [this] { onUnitListDoubleClicked(); }); });
  // Releases on the list's viewport set the dialog's target; Return or Enter in the host-name
  // field runs Select by URL (see eventFilter).
  ui_->unitList->viewport()->installEventFilter(this);
  ui_->hostNameEdit->installEventFilter(this);
}

// ---- request channel and decoder ------------------------------------------

void MainWindow::sendRequest(const QByteArray& payload, std::uint8_t code, quint16 port, const QString& address) {
  // The request goes to the address the dialog names, the unit of the row it
  // was opened for, as "Set Target" and the uploads do. The last selection's
  // address is not it when that selection failed and left older rows listed:
  // the load would read one unit and the writes go to another.
  const bool send = selectMode != SelectMode::Never;  // no discovery yet: nothing goes out, but the wait still runs
  // A reply is decoded with the fixed port text and the dialog's address as sender; when no reply
  // comes, nothing is decoded or logged here.
  const auto reply = net::send_request(client_, net::to_bytes(payload), code, port, address, send);
  if (reply) decodeReply(reply->bytes, QString::fromLatin1(kNoSenderPort), address);
}

std::optional<net::Datagram> MainWindow::receiveReply(int timeoutMs, const std::optional<QHostAddress>& expected) {
  return net::receive_reply(client_, timeoutMs, expected);
}

void MainWindow::decodeReply(const QByteArray& reply, const QString& senderPort, const QString& senderAddress) {
  // Decoded first, so that while the settings dialog is visible it receives every reply kind and
  // the window neither lists nor logs it.
  const link::DecodedReply decoded = link::decode_reply(net::to_bytes(reply));
  if (settingsDialog_ && settingsDialog_->isVisible()) {
    settingsDialog_->applyReply(decoded);
    return;
  }
  const QString address = selectMode == SelectMode::OneUnit ? selectedAddress : senderAddress;
  QString message;
  // Only unit-query replies are listed and get message text; any other reply kind logs a line with
  // an empty message.
  if (const auto* query = std::get_if<link::UnitQueryReply>(&decoded)) {
    message = net::shown_unit_text(query->payload);
    listUnit(senderAddress, address, senderPort);
  }
  addLog(address, senderPort, message);
}

// ---- client log ------------------------------------------------------------

void MainWindow::addLog(const QString& address, const QString& port, const QString& message) {
  // Every field, the last one included, ends with a tab, so the tab stops set in the constructor
  // line the columns up.
  const QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\t') + address +
                       QLatin1Char('\t') + port + QLatin1Char('\t') + message + QLatin1Char('\t');
  QPlainTextEdit* log = ui_->clientLog;
  // Newest first: the first line replaces the empty document, and each later one goes in at the
  // start with a newline that pushes the older lines down.
  if (log->document()->isEmpty()) {
    log->setPlainText(line);
  } else {
    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(line + QLatin1Char('\n'));
  }
}

QStringList MainWindow::logLines() const {
  // An empty document gives no lines, rather than the single empty string that split would return.
  if (ui_->clientLog->document()->isEmpty()) return {};
  return ui_->clientLog->toPlainText().split(QLatin1Char('\n'));
}

void MainWindow::onClientStatus(const QString& text) { addLog(QString(), QString(), text); }

void MainWindow::onClearLogClicked() { ui_->clientLog->clear(); }

// ---- unit list -------------------------------------------------------------

void MainWindow::listUnit(const QString& senderAddress, const QString& shownAddress, const QString& port) {
  // The table always keeps one empty row at the bottom. With 3 rows (2 units plus the empty one),
  // last is 2, rows 0 and 1 are checked, the new unit fills row 2, and the count becomes 4.
  QTableWidget* list = ui_->unitList;
  const int last = list->rowCount() - 1;
  for (int row = 0; row < last; ++row) {
    const QTableWidgetItem* cell = list->item(row, 0);
    // A duplicate is a listed cell whose text equals the sender address.
    if (cell && cell->text() == senderAddress) return;  // each sender once
  }
  list->setItem(last, 0, new QTableWidgetItem(shownAddress));
  list->setItem(last, 1, new QTableWidgetItem(port));
  list->setRowCount(last + 2);
  // No row is selected or current after the list grows.
  applyNoSelection();
}

void MainWindow::emptyUnitList() {
  // clearContents deletes the items but keeps the rows, so the count is cut back to the single
  // empty row.
  ui_->unitList->clearContents();
  ui_->unitList->setRowCount(1);
}

void MainWindow::applyNoSelection() {
  ui_->unitList->clearSelection();
  ui_->unitList->setCurrentItem(nullptr);
}

QList<QPair<QString, QString>> MainWindow::listedUnits() const {
  const QTableWidget* list = ui_->unitList;
  QList<QPair<QString, QString>> out;
  // row + 1 < rowCount skips the always-empty last row; missing items read as empty text.
  for (int row = 0; row + 1 < list->rowCount(); ++row) {
    auto text = [&](int col) { return list->item(row, col) ? list->item(row, col)->text() : QString(); };
    out.append({text(0), text(1)});
  }
  return out;
}

void MainWindow::onUnitListMouseUp(const QPoint& pos) {
  const QModelIndex index = ui_->unitList->indexAt(pos);
  // Releases outside a cell or on an empty cell, including the trailing row, leave the dialog's
  // target unchanged.
  if (!index.isValid() || index.data().toString().isEmpty()) return;
  const QTableWidgetItem* address = ui_->unitList->item(index.row(), 0);
  // Only the target is set; a single click sends nothing.
  if (settingsDialog_ && address) settingsDialog_->targetAddress = address->text();
}

void MainWindow::onUnitListDoubleClicked() {
  const QList<QTableWidgetSelectionRange> ranges = ui_->unitList->selectedRanges();
  // Only the top row of the first selected range counts.
  if (ranges.isEmpty() || !settingsDialog_) return;
  const QTableWidgetItem* address = ui_->unitList->item(ranges.first().topRow(), 0);
  // The always-empty last row names no unit: opening the dialog for it would
  // only send requests to nowhere.
  if (!address || address->text().isEmpty()) return;
  settingsDialog_->targetAddress = address->text();
  // Modal: the window waits here while the dialog runs, and replies arriving meanwhile reach the
  // dialog through decodeReply because it is visible.
  settingsDialog_->exec();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->unitList->viewport() && event->type() == QEvent::MouseButtonRelease) {
    onUnitListMouseUp(static_cast<QMouseEvent*>(event)->position().toPoint());
  } else if (watched == ui_->hostNameEdit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      onHostNameKeyDown(key);
      // Returning true consumes the key, so the field itself never sees Return or Enter.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- showing ---------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only shows the program itself causes run these steps, not the spontaneous ones the window
  // system sends, for example when un-minimizing.
  if (!event->spontaneous()) {
    // Placement comes before prepareForShowing. The store acts once per run, while the reset below
    // runs at every non-spontaneous show.
    placementStore_.restoreAtFirstShow(*this);
    prepareForShowing();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  placementStore_.saveAtClose(*this);
  QWidget::closeEvent(event);
}

void MainWindow::prepareForShowing() {
  ui_->unitList->setRowCount(1);
  applyNoSelection();
  if (settingsDialog_) settingsDialog_->makeMacFlat();
  ui_->clientLog->clear();
  // The client timeout follows the spin box at each show; discoveryWait reads the spin box again
  // on every wait.
  client_.setReceiveTimeout(ui_->timeoutSpin->typedValue());
}

// ---- discovery -------------------------------------------------------------

void MainWindow::discoveryWait(const std::optional<QHostAddress>& expected, bool passRealSender) {
  // Read as typed: text that is not a whole number reads as the spin box minimum.
  const int t = ui_->timeoutSpin->typedValue();
  const auto reply = receiveReply(t, expected);
  if (!reply) {
    ui::showMessage(this, QStringLiteral("No response received from the server after ") + QString::number(t) +
                              QStringLiteral(" millseconds."));
    return;
  }
  // Broadcast and Select by IP pass the real sender address and port; Select by URL shows the
  // selected address with the fixed port text.
  if (passRealSender) {
    decodeReply(reply->bytes, QString::number(reply->senderPort), reply->sender.toString());
  } else {
    decodeReply(reply->bytes, QString::fromLatin1(kNoSenderPort), selectedAddress);
  }
}

void MainWindow::onBroadcastClicked() {
  selectMode = SelectMode::Broadcast;
  client_.close();
  client_.setBroadcastEnabled(true);
  // Replies are then awaited from any sender, since discoveryWait gets no expected host.
  client_.send(QString::fromLatin1(kBroadcastAddress), link::UNIT_PORT, net::to_qbytes(link::build_unit_query()));
  client_.open();
  // Emptied only after the send, so a send that throws leaves the old rows listed while guarded
  // shows the error.
  emptyUnitList();
  discoveryWait(std::nullopt, true);
}

void MainWindow::onSelectByIpClicked() {
  ui::Ipv4Edit* field = ui_->ipAddressEdit;
  // A half-typed address is as unusable as any other: read with its blanks
  // as 0 it would query another host.
  if (!field->isComplete()) {
    ui::setFieldColour(field, Qt::red);
    return;
  }
  selectedAddress = field->dottedText();
  // Mode and address are set before the send, so decodeReply shows this address even for replies
  // to a later request.
  selectMode = SelectMode::OneUnit;
  client_.close();
  client_.setBroadcastEnabled(false);
  ui::setFieldColour(field, Qt::white);
  try {
    client_.send(selectedAddress, link::UNIT_PORT, net::to_qbytes(link::build_unit_query()));
    client_.open();
    emptyUnitList();
    discoveryWait(QHostAddress(selectedAddress), true);
  } catch (const std::exception&) {
    ui::setFieldColour(field, Qt::red);
  }
}

void MainWindow::onSelectByUrlClicked() {
  QLineEdit* field = ui_->hostNameEdit;
  // Reset to white first, so that a previous red mark clears once the text is usable.
  ui::setFieldColour(field, Qt::white);
  if (field->text().isEmpty()) {
    ui::setFieldColour(field, Qt::red);
    return;
  }
  // Set before resolving: a name that does not resolve still leaves OneUnit mode and the previous
  // selectedAddress in place, sends nothing and keeps the listed rows, and the wait below still
  // runs.
  selectMode = SelectMode::OneUnit;
  if (const auto address = net::resolve_ipv4(field->text())) {
    selectedAddress = QString::fromStdString(link::format_ipv4(*address));
    client_.close();
    client_.setBroadcastEnabled(false);
    client_.open();
    client_.send(selectedAddress, link::UNIT_PORT, net::to_qbytes(link::build_unit_query()));
    emptyUnitList();
  }
  discoveryWait(QHostAddress(selectedAddress), false);
}

void MainWindow::onHostNameKeyDown(int key) {
  // Runs Select by URL under guarded, as the button does, so errors show in the error box.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) ui::guarded(this, [this] { onSelectByUrlClicked(); });
}

void MainWindow::onMakeWsfClicked() {
  // exec is modal; nothing happens while the builder pointer is null.
  if (builder_) builder_->exec();
}
