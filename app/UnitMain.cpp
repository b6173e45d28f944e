/*
 * The main window finds units by broadcast, by typed address or by resolved host name, lists each
 * replying unit's address and port, and keeps a log of replies with the newest line on top. Each
 * discovery button sets SelectMode and SelectedAddress, sends a unit query through IdUDPClient1
 * and empties the list. discoveryWait then takes at most one reply within the SpinEdit1 timeout
 * and hands it to rx_decode. rx_decode passes every decoded reply to the settings dialog while
 * that dialog is visible, and otherwise lists and logs it. SEND_UDP and RECEIVE_UDP carry requests
 * over the same client, routed by the current SelectMode.
 */
#include "app/UnitMain.h"

#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextBlock>
#include <QTime>
#include <QTimer>

#include "app/spin_edit.h"
#include "link/core/hex.h"
#include "link/core/log_text.h"
#include "link/core/requests.h"
#include "link/net/host_lookup.h"
#include "link/net/latin1.h"
#include "link/net/request_channel.h"
#include "settings/UnitEditDevice.h"
#include "ui/field_colour.h"
#include "ui/form_controls.h"
#include "ui/guarded.h"
#include "ui/ipv4_edit.h"
#include "ui/message_box.h"
#include "wsf/window/UnitWSF.h"

using namespace veltra;

namespace {

// The limited broadcast address, so the unit query reaches every host on the local segment.
constexpr auto kBroadcastAddress = "255.255.255.255";
// Port text written into the list and the log when a reply's real sender port is not passed on.
constexpr auto kNoSenderPort = "33333";

// Every cell of the unit list is drawn centred, in the colours the grid gives
// the cell's state.
class CentredCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Sets the brush and pen from the cell's selection state, because WriteTextAligned fills the
  // cell with the painter's current brush. save and restore keep these settings from leaking into
  // the next cell drawn.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setBrush(option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    TForm1::WriteTextAligned(*painter, option.rect, 2, index.data().toString());
    painter->restore();
  }
};

// adjustSize sizes the label to its text in the current font, so callers that change the font
// afterwards call adjustSize again.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->move(left, top);
  l->adjustSize();
  return l;
}

QFont verdana(int points, bool bold = false) {
  QFont f(QStringLiteral("Verdana"));
  f.setPointSize(points);
  f.setBold(bold);
  return f;
}

}  // namespace

// The size is fixed because every control is placed at absolute coordinates in buildControls. The
// status handler sends the client's status text into the log.
TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kCaption));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(652, 363);
  setFont(verdana(8));
  buildControls();
  IdUDPClient1.setBroadcastEnabled(true);
  IdUDPClient1.setReceiveTimeout(net::UdpClient::kDefaultReceiveTimeoutMs);
  IdUDPClient1.setStatusHandler([this](const QString& text) { IdUDPClient1Status(text); });
}

// The handler is cleared first so that status reported while the client shuts down does not call
// back into a window being torn down. The history path is relative, so the file lands in the
// working directory.
TForm1::~TForm1() {
  IdUDPClient1.setStatusHandler({});
  JvFormStorage1.saveAtDestruction(*this);
  IdIPWatch1.finish(QStringLiteral("iphist.dat"));
}

// The dialogs are not owned here and stay null until this is called. Every use checks them, so the
// buttons and grid clicks do nothing before then.
void TForm1::setDialogs(TForm2* settings, TForm3* builder) {
  form2_ = settings;
  form3_ = builder;
}

void TForm1::buildControls() {
  JvXPButton1 = ui::button(this, "JvXPButton1", QStringLiteral("Broadcast for Unit"), {5, 6, 113, 22});
  JvXPButton3 = ui::button(this, "JvXPButton3", QStringLiteral("Select by IP"), {5, 30, 113, 22});
  IP_ADDRESS = new ui::Ipv4Edit(this);
  IP_ADDRESS->setObjectName(QStringLiteral("IP_ADDRESS"));
  IP_ADDRESS->setGeometry(125, 31, 150, 21);
  JvXPButton4 = ui::button(this, "JvXPButton4", QStringLiteral("Select by URL"), {5, 54, 113, 22});
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(125, 56, 273, 21);
  // Filtered so that Enter in the host-name field starts a lookup, through eventFilter.
  Edit1->installEventFilter(this);
  label(this, "Label2", QStringLiteral("UDP Timeout (ms)"), 413, 14);
  SpinEdit1 = new SpinEdit(this);
  SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
  SpinEdit1->setRange(100, 5000);
  SpinEdit1->setValue(300);
  SpinEdit1->setGeometry(429, 30, 65, 22);
  QLabel* l1 = label(this, "Label1", QStringLiteral("Port forwarding on Port 33334 !"), 399, 59);
  l1->setFont(verdana(8, true));
  l1->setStyleSheet(QStringLiteral("color: maroon"));
  l1->adjustSize();
  JvXPButton8 = ui::button(this, "JvXPButton8", QStringLiteral("Make WSF File"), {542, 5, 105, 22});
  for (auto [name, text, left] : {std::tuple{"Label3", "Setup Client (dbl Click)", 40},
                                  std::tuple{"Label4", "Client Log", 384}}) {
    QLabel* l = label(this, name, QString::fromLatin1(text), left, 92);
    l->setFont(verdana(10));
    l->setStyleSheet(QStringLiteral("color: blue"));
    l->adjustSize();
  }
  JvXPButton2 = ui::button(this, "JvXPButton2", QStringLiteral("clear Log"), {567, 97, 80, 23});
  for (auto [name, text, left] :
       {std::tuple{"Label7", "IP", 7}, std::tuple{"Label8", "SRC-Port", 138}, std::tuple{"Label10", "Time", 239},
        std::tuple{"Label11", "Unit IP", 306}, std::tuple{"Label14", "Port", 399},
        std::tuple{"Label12", "Message", 479}}) {
    QLabel* l = label(this, name, QString::fromLatin1(text), left, 111);
    l->setFont(verdana(8, true));
    l->adjustSize();
  }

  // Column 0 holds the address and column 1 the port. The single starting row is the always-empty
  // last row that rx_decode fills before appending a new empty one.
  Unit_Grid = new QTableWidget(1, 2, this);
  Unit_Grid->setObjectName(QStringLiteral("Unit_Grid"));
  Unit_Grid->setGeometry(5, 127, 213, 216);
  Unit_Grid->horizontalHeader()->hide();
  Unit_Grid->verticalHeader()->hide();
  Unit_Grid->setColumnWidth(0, 132);
  Unit_Grid->setColumnWidth(1, 58);
  Unit_Grid->verticalHeader()->setMinimumSectionSize(16);
  Unit_Grid->verticalHeader()->setDefaultSectionSize(16);
  Unit_Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Unit_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells are never edited: a double click opens the settings dialog instead.
  Unit_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Unit_Grid->setShowGrid(false);
  Unit_Grid->setFrameShape(QFrame::Box);
  Unit_Grid->setItemDelegate(new CentredCellDelegate(Unit_Grid));
  // Mouse events arrive at the viewport, not at the table, so the filter goes there.
  Unit_Grid->viewport()->installEventFilter(this);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(224, 127, 423, 216);
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::Box);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  QPalette grey = Memo1->palette();
  grey.setColor(QPalette::Text, Qt::gray);
  Memo1->setPalette(grey);
  // Tab stops under the column titles above the log.
  QTextOption option = Memo1->document()->defaultTextOption();
  // Memo1's left edge is at x=224, so stops at 80, 172 and 252 fall at about 304, 396 and 476.
  // These sit under Unit IP (306), Port (399) and Message (479).
  option.setTabArray({80.0, 172.0, 252.0});
  Memo1->document()->setDefaultTextOption(option);

  // Broadcast, URL lookup and double click run inside ui::guarded. Select by IP catches
  // std::exception around its own send instead.
  connect(JvXPButton1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { JvXPButton1Click(); }); });
  connect(JvXPButton3, &QPushButton::clicked, this, [this] { JvXPButton3Click(); });
  connect(JvXPButton4, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { JvXPButton4Click(); }); });
  connect(JvXPButton2, &QPushButton::clicked, this, [this] { JvXPButton2Click(); });
  connect(JvXPButton8, &QPushButton::clicked, this, [this] { JvXPButton8Click(); });
  connect(Unit_Grid, &QTableWidget::cellDoubleClicked, this,
          [this](int, int) { ui::guarded(this, [this] { Unit_GridDblClick(); }); });

  setTabOrder(Unit_Grid, JvXPButton1);
  setTabOrder(JvXPButton1, JvXPButton2);
  setTabOrder(JvXPButton2, JvXPButton8);
  setTabOrder(JvXPButton8, JvXPButton3);
  setTabOrder(JvXPButton3, IP_ADDRESS);
  setTabOrder(IP_ADDRESS, JvXPButton4);
  setTabOrder(JvXPButton4, Edit1);
  setTabOrder(Edit1, SpinEdit1);
  setTabOrder(SpinEdit1, Memo1);
}

// ---- request channel and decoder ------------------------------------------

void TForm1::SEND_UDP(const QByteArray& payload, std::uint8_t code, quint16 port, const QString& address) {
  QString destination = address;
  bool send = true;
  // SelectMode 1 overrides the caller's address with the unit chosen by IP or URL. Mode 2 sends to
  // the address as given.
  if (SelectMode == 1) {
    destination = SelectedAddress;
  } else if (SelectMode != 2) {
    send = false;  // no discovery yet: nothing goes out, but the wait still runs
  }
  const auto reply = net::send_request(IdUDPClient1, net::to_bytes(payload), code, port, destination, send);
  // The reply is decoded as if it came from the destination, with the placeholder port, because
  // the real sender is not passed on.
  if (reply) rx_decode(reply->bytes, QString::fromLatin1(kNoSenderPort), destination);
}

std::optional<net::Datagram> TForm1::RECEIVE_UDP(int timeoutMs, const std::optional<QHostAddress>& expected) {
  return net::receive_reply(IdUDPClient1, timeoutMs, expected);
}

void TForm1::rx_decode(const QByteArray& reply, const QString& senderPort, const QString& senderAddress) {
  const link::DecodedReply decoded = link::decode_reply(net::to_bytes(reply));
  // While the settings dialog is open, it takes every reply, and nothing is listed or logged here.
  if (form2_ && form2_->isVisible()) {
    form2_->applyReply(decoded);
    return;
  }
  QString message;
  // Only a unit-query reply adds a list row and a message. Any other reply is logged with an empty
  // message.
  if (const auto* query = std::get_if<link::UnitQueryReply>(&decoded)) {
    message = net::from_latin1(link::escape_control_bytes(query->payload));
    const int last = Unit_Grid->rowCount() - 1;
    bool listed = false;
    // The search stops before the empty last row. For example, with one unit listed the row count
    // is 2, so last is 1 and only row 0 is compared.
    for (int row = 0; row < last && !listed; ++row) {
      const QTableWidgetItem* cell = Unit_Grid->item(row, 0);
      listed = cell && cell->text() == senderAddress;
    }
    if (!listed) {
      // The empty last row is filled, and the count then grows by one to give a new empty row.
      // Starting from an empty list, row 0 is filled and the count becomes 2.
      Unit_Grid->setItem(last, 0, new QTableWidgetItem(SelectMode == 1 ? SelectedAddress : senderAddress));
      Unit_Grid->setItem(last, 1, new QTableWidgetItem(senderPort));
      Unit_Grid->setRowCount(last + 2);
      // Clears any selection or current cell left on the grid after the rows change.
      applyNoSelection();
    }
  }
  ADD_LOG(SelectMode == 1 ? SelectedAddress : senderAddress, senderPort, message);
}

// ---- client log ------------------------------------------------------------

void TForm1::ADD_LOG(const QString& address, const QString& port, const QString& message) {
  // Fields are joined by tabs so that they line up on Memo1's tab stops.
  const QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\t') + address +
                       QLatin1Char('\t') + port + QLatin1Char('\t') + message + QLatin1Char('\t');
  // The first line goes in without a newline, and later lines are inserted at the start followed
  // by a newline. This keeps the newest entry on top with no trailing empty line.
  if (Memo1->document()->isEmpty()) {
    Memo1->setPlainText(line);
  } else {
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(line + QLatin1Char('\n'));
  }
}

QStringList TForm1::logLines() const {
  // Without this guard, splitting empty text would return one empty string rather than no lines.
  if (Memo1->document()->isEmpty()) return {};
  return Memo1->toPlainText().split(QLatin1Char('\n'));
}

// Status text has no unit, so its address and port fields stay blank.
void TForm1::IdUDPClient1Status(const QString& text) { ADD_LOG(QString(), QString(), text); }

void TForm1::JvXPButton2Click() { Memo1->clear(); }

// ---- unit list -------------------------------------------------------------

void TForm1::WriteTextAligned(QPainter& canvas, const QRect& cell, int alignment, const QString& text) {
  // Alignment 1 is right, 2 is centred and anything else is left, each with a 2-pixel margin. For
  // a cell 132 wide at x=0 and text 50 wide, right gives x=80 and centre gives x=(132-50-2)/2=40.
  const int left = cell.left();
  const int right = cell.left() + cell.width();  // exclusive edge, as the grid's cell rectangle
  const int w = canvas.fontMetrics().horizontalAdvance(text);
  const int y = cell.top() + 2;
  int x = left + 2;
  if (alignment == 1) x = right - w - 2;
  if (alignment == 2) x = left + (right - left - w - 2) / 2;
  // The fill uses whatever brush the caller set, which gives the cell its background.
  canvas.fillRect(cell, canvas.brush());
  canvas.save();
  // Clipped so that text wider than its cell does not spill into the neighbouring cell.
  canvas.setClipRect(cell);
  // y is the top edge plus 2, and adding the ascent turns it into the text baseline.
  canvas.drawText(QPoint(x, y + canvas.fontMetrics().ascent()), text);
  canvas.restore();
}

void TForm1::emptyUnitList() {
  // clearContents deletes the items, and one row leaves just the empty last row.
  Unit_Grid->clearContents();
  Unit_Grid->setRowCount(1);
}

void TForm1::applyNoSelection() {
  Unit_Grid->clearSelection();
  // The current item is cleared as well as the selection, so no row stays highlighted.
  Unit_Grid->setCurrentItem(nullptr);
}

QList<QPair<QString, QString>> TForm1::listedUnits() const {
  QList<QPair<QString, QString>> out;
  // row + 1 < rowCount skips the empty last row. A missing cell reads as an empty string.
  for (int row = 0; row + 1 < Unit_Grid->rowCount(); ++row) {
    auto text = [&](int col) { return Unit_Grid->item(row, col) ? Unit_Grid->item(row, col)->text() : QString(); };
    out.append({text(0), text(1)});
  }
  return out;
}

void TForm1::Unit_GridMouseUp(const QPoint& pos) {
  const QModelIndex index = Unit_Grid->indexAt(pos);
  // A click on an empty cell, such as one in the last row, changes nothing. A click on either
  // filled column targets that row's address.
  if (!index.isValid() || index.data().toString().isEmpty()) return;
  const QTableWidgetItem* address = Unit_Grid->item(index.row(), 0);
  if (form2_ && address) form2_->TargetAddress = address->text();
}

void TForm1::Unit_GridDblClick() {
  // The grid uses single row selection, so the first range is the one selected row.
  const QList<QTableWidgetSelectionRange> ranges = Unit_Grid->selectedRanges();
  if (ranges.isEmpty() || !form2_) return;
  const QTableWidgetItem* address = Unit_Grid->item(ranges.first().topRow(), 0);
  // The always-empty last row names no unit: opening the dialog for it would
  // only send requests to nowhere.
  if (!address || address->text().isEmpty()) return;
  form2_->TargetAddress = address->text();
  // Opened modally, so the main window waits until the dialog closes.
  form2_->exec();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Unit_Grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
    Unit_GridMouseUp(static_cast<QMouseEvent*>(event)->position().toPoint());
  } else if (watched == Edit1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Edit1KeyDown(key);
      // Enter is consumed so that the line edit does not handle it as well.
      return true;
    }
  }
  // A mouse release still goes on after Unit_GridMouseUp, so the grid's own selection handling
  // runs.
  return QWidget::eventFilter(watched, event);
}

// ---- showing ---------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. Only a show requested by the program restores the placement and runs FormShow.
  if (!event->spontaneous()) {
    JvFormStorage1.restoreAtFirstShow(*this);
    FormShow();
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Placement is saved here and again at destruction.
  JvFormStorage1.saveAtClose(*this);
  QWidget::closeEvent(event);
}

// Runs on each show requested by the program, so the list and the log start empty every time.
void TForm1::FormShow() {
  Unit_Grid->setRowCount(1);
  applyNoSelection();
  if (form2_) form2_->makeMacFlat();
  Memo1->clear();
  // The timeout set on the client follows the spin box at show time. discoveryWait reads the spin
  // box again on each wait.
  IdUDPClient1.setReceiveTimeout(SpinEdit1->Value());
}

// ---- discovery -------------------------------------------------------------

void TForm1::discoveryWait(const std::optional<QHostAddress>& expected, bool passRealSender) {
  // Exactly one reply is awaited. Further unit replies to the same query are not read here.
  const int t = SpinEdit1->Value();
  const auto reply = RECEIVE_UDP(t, expected);
  if (!reply) {
    ui::showMessage(this, QStringLiteral("No response received from the server after ") + QString::number(t) +
                              QStringLiteral(" millseconds."));
    return;
  }
  // Broadcast and select-by-IP show the real sender's address and port. Select-by-URL shows
  // SelectedAddress with the placeholder port.
  if (passRealSender) {
    rx_decode(reply->bytes, QString::number(reply->senderPort), reply->sender.toString());
  } else {
    rx_decode(reply->bytes, QString::fromLatin1(kNoSenderPort), SelectedAddress);
  }
}

void TForm1::JvXPButton1Click() {
  SelectMode = 2;
  IdUDPClient1.close();
  IdUDPClient1.setBroadcastEnabled(true);
  IdUDPClient1.send(QString::fromLatin1(kBroadcastAddress), link::UNIT_PORT,
                    net::to_qbytes(link::build_unit_query()));
  IdUDPClient1.open();
  // The list is emptied after the send but before the wait, so the reply lands in a fresh list.
  emptyUnitList();
  // No expected sender, because any unit may answer a broadcast.
  discoveryWait(std::nullopt, true);
}

void TForm1::JvXPButton3Click() {
  // A half-typed address is as unusable as any other: read with its blanks
  // as 0 it would query another host.
  if (!IP_ADDRESS->isComplete()) {
    // Returns with SelectMode and SelectedAddress unchanged.
    ui::setFieldColour(IP_ADDRESS, Qt::red);
    return;
  }
  SelectedAddress = IP_ADDRESS->dottedText();
  // Mode 1 also makes SEND_UDP and rx_decode use SelectedAddress.
  SelectMode = 1;
  IdUDPClient1.close();
  IdUDPClient1.setBroadcastEnabled(false);
  ui::setFieldColour(IP_ADDRESS, Qt::white);
  try {
    IdUDPClient1.send(SelectedAddress, link::UNIT_PORT, net::to_qbytes(link::build_unit_query()));
    IdUDPClient1.open();
    emptyUnitList();
    discoveryWait(QHostAddress(SelectedAddress), true);
  } catch (const std::exception&) {
    // A failed send or wait turns the field red. SelectedAddress and SelectMode keep the new
    // values.
    ui::setFieldColour(IP_ADDRESS, Qt::red);
  }
}

void TForm1::JvXPButton4Click() {
  ui::setFieldColour(Edit1, Qt::white);
  if (Edit1->text().isEmpty()) {
    ui::setFieldColour(Edit1, Qt::red);
    return;
  }
  // SelectMode is set before the lookup, so it is 1 even when the name does not resolve.
  SelectMode = 1;
  // When the name does not resolve, nothing is sent and the list is kept, but the wait below still
  // runs.
  if (const auto address = net::resolve_ipv4(Edit1->text())) {
    SelectedAddress = QString::fromStdString(link::format_ipv4(*address));
    IdUDPClient1.close();
    IdUDPClient1.setBroadcastEnabled(false);
    IdUDPClient1.open();
    IdUDPClient1.send(SelectedAddress, link::UNIT_PORT, net::to_qbytes(link::build_unit_query()));
    emptyUnitList();
  }
  discoveryWait(QHostAddress(SelectedAddress), false);
}

void TForm1::Edit1KeyDown(int key) {
  // The same guard as the button, so a failure while typing is handled as it is for a click.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) ui::guarded(this, [this] { JvXPButton4Click(); });
}

void TForm1::JvXPButton8Click() {
  // The builder dialog opens modally, and only after setDialogs has supplied it.
  if (form3_) form3_->exec();
}
