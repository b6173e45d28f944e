#include "settings/UnitEditDevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <stdexcept>

#include "link/core/hex.h"
#include "link/core/requests.h"
#include "link/net/host_lookup.h"
#include "link/net/latin1.h"
#include "link/net/request_channel.h"
#include "link/net/settings_exchange.h"
#include "settings/group_shape.h"
#include "settings/typing_limit.h"
#include "ui/field_colour.h"
#include "ui/form_controls.h"
#include "ui/guarded.h"
#include "ui/ipv4_edit.h"
#include "ui/message_box.h"
#include "wsf/window/UnitWSF.h"

using namespace veltra;
using link::Code;

const TForm2::LoadStep TForm2::kLoadSteps[14] = {
    {"now loading DHCP on/off", Code::DHCP},
    {"now loading NTP on/off", Code::NTP},
    {"now loading NTP stat on/off", Code::NTP_STATIC},
    {"now loading Hostname", Code::HOSTNAME},
    {"now loading Gateway", Code::GATEWAY},
    {"now loading Mask", Code::NETMASK},
    {"now loading STAT IP Address", Code::STATIC_IP},
    {"now loading DYN IP Address", Code::DYNAMIC_IP},
    {"now loading MAC", Code::MAC},
    {"now loading NTP Server", Code::NTP_SERVER},
    {"now loading eMail Name", Code::MAIL_NAME},
    {"now loading eMail Pass", Code::MAIL_PASS},
    {"now loading SMTP", Code::MAIL_SMTP},
    {"now loading Recipient", Code::MAIL_RCPT},
};

namespace {

constexpr int kLoadDelayMs = 50;
const QColor kLightYellow(255, 249, 206);
const QColor kLightGreen(224, 255, 221);
const auto kAllAddresses = link::Ipv4{255, 255, 255, 255};

QFont pixelFont(const QString& family, int pixels, bool bold = false) {
  QFont f(family);
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// Where MS Sans Serif is missing (Linux), the family that stands in for it
// (DejaVu Sans on Debian) is much wider in bold and pushes "stat NTP" under
// the drop-down beside it; narrowed, it takes about the designed width and
// every caption keeps its designed place.
QFont captionFont(int pixels = 11) {
  const QString designed = QStringLiteral("MS Sans Serif");
  QFont f = pixelFont(designed, pixels, true);
  if (QFontInfo(f).family().compare(designed, Qt::CaseInsensitive) != 0) f.setStretch(QFont::SemiCondensed);
  return f;
}

void setTextColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);  // every colour group, so it stays while disabled
  w->setPalette(p);
}

using ui::button;
using ui::named;

// Field labels, group headings and check-box captions share the bold caption
// font; the hint labels such as "(max 30 Chars)" keep the dialog font.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, bool caption = true) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  if (caption) l->setFont(captionFont());
  l->move(left, top);
  l->adjustSize();
  return l;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* c = named(new QCheckBox(text, parent), name, geometry);
  c->setFont(captionFont());
  return c;
}

QLineEdit* flatEdit(QWidget* parent, const char* name, QRect geometry, int typingLimit) {
  auto* e = named(new QLineEdit(parent), name, geometry);
  e->setFrame(false);
  limitTyping(e, typingLimit);
  return e;
}

ui::Ipv4Edit* addressEdit(QWidget* parent, const char* name, QRect geometry) {
  return named(new ui::Ipv4Edit(parent), name, geometry);
}

QProgressBar* progressBar(QWidget* parent, const char* name, QRect geometry) {
  auto* bar = named(new QProgressBar(parent), name, geometry);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setFormat(QStringLiteral("Progress...[%p%]"));
  bar->setAlignment(Qt::AlignCenter);
  return bar;
}

GroupShape* group(QWidget* parent, const char* name, const QColor& colour, QRect geometry) {
  return named(new GroupShape(colour, parent), name, geometry);
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Change Settings on Unit"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(344, 612);
  setFont(pixelFont(QStringLiteral("Verdana"), 11));
  buildControls();
}

void TForm2::buildControls() {
  // Backdrops first, so every control lies on top of its group.
  group(this, "Shape1", kLightYellow, {3, 3, 211, 289});
  group(this, "Shape2", kLightGreen, {216, 3, 122, 289});
  group(this, "Shape3", kLightYellow, {3, 295, 334, 121});
  group(this, "Shape4", kLightYellow, {3, 419, 334, 83});
  group(this, "Shape5", kLightYellow, {3, 505, 334, 102});

  // Network group.
  DHCP = checkBox(this, "DHCP", QStringLiteral("DHCP"), {10, 8, 60, 17});
  NTP = checkBox(this, "NTP", QStringLiteral("NTP"), {10, 26, 50, 17});
  NTP_stat = checkBox(this, "NTP_stat", QStringLiteral("NTP Server static "), {62, 26, 148, 17});
  NTP_stat->setToolTip(QStringLiteral("use given IP of NTP (no DHCP NTP)"));

  label(this, "Label1", QStringLiteral("MAC"), 10, 52);
  MAC_ADDRESS = named(new QLineEdit(this), "MAC_ADDRESS", {60, 48, 148, 21});
  // Twelve required letters or digits in six groups; the dashes belong to the text.
  MAC_ADDRESS->setInputMask(QStringLiteral("NN-NN-NN-NN-NN-NN;_"));
  MAC_ADDRESS->setFont(pixelFont(QStringLiteral("Verdana"), 13));
  makeMacFlat();

  label(this, "Label2", QStringLiteral("stat IP"), 10, 77);
  IP_ADDRESS_STAT = addressEdit(this, "IP_ADDRESS_STAT", {60, 74, 148, 21});
  label(this, "Label3", QStringLiteral("dyn IP"), 10, 101);
  IP_ADDRESS_DYN = addressEdit(this, "IP_ADDRESS_DYN", {60, 98, 148, 21});
  IP_ADDRESS_DYN->setEnabled(false);  // display only: the unit decides it
  label(this, "Label4", QStringLiteral("Mask"), 10, 125);
  MASK_ADDRESS = addressEdit(this, "MASK_ADDRESS", {60, 122, 148, 21});
  label(this, "Label5", QStringLiteral("GW"), 10, 149);
  GW_ADDRESS = addressEdit(this, "GW_ADDRESS", {60, 146, 148, 21});
  label(this, "Label6", QStringLiteral("NTP"), 10, 173);
  NTP_ADDRESS = addressEdit(this, "NTP_ADDRESS", {60, 170, 148, 21});

  label(this, "Label7", QStringLiteral("stat NTP"), 10, 198);
  ComboBox1 = named(new QComboBox(this), "ComboBox1", {60, 195, 145, 21});
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->addItems({QStringLiteral("select stat NTP"), QStringLiteral("0.pool.ntp.org"),
                       QStringLiteral("1.pool.ntp.org"), QStringLiteral("2.pool.ntp.org"),
                       QStringLiteral("3.pool.ntp.org")});

  label(this, "Label10", QStringLiteral("Name (max 12 Chars)"), 60, 226, false);
  label(this, "Label8", QStringLiteral("Host-"), 10, 242);
  label(this, "Label9", QStringLiteral("name"), 10, 255);
  HOSTNAME = flatEdit(this, "HOSTNAME", {60, 244, 148, 21}, 12);

  // Button column.
  JvXPButton3 = button(this, "JvXPButton3", QStringLiteral("Set Target"), {222, 12, 110, 25});
  JvXPButton1 = button(this, "JvXPButton1", QStringLiteral("Reload"), {222, 44, 110, 25});
  JvXPButton4 = button(this, "JvXPButton4", QStringLiteral("Cancel"), {222, 76, 110, 25});

  // Mail group: label, edit, and the typing limit's hint on the right.
  QLabel* mailHeading = label(this, "Label11", QStringLiteral("eMail Setup"), 8, 299);
  mailHeading->setFont(captionFont(13));
  mailHeading->adjustSize();  // sized for its own, larger font
  const struct {
    QLineEdit** edit;
    const char* name;
    const char* labelName;
    const char* caption;
    const char* hintName;
    int limit;
  } mail[] = {
      {&eMail_name, "eMail_name", "Label12", "Name", "Label13", 30},
      {&eMail_pass, "eMail_pass", "Label14", "Pass", "Label15", 15},
      {&eMail_domain, "eMail_domain", "Label16", "smtp", "Label19", 20},
      {&eMail_rcpt, "eMail_rcpt", "Label20", "RCPT", "Label21", 30},
  };
  int top = 320;
  for (const auto& m : mail) {
    label(this, m.labelName, QString::fromLatin1(m.caption), 10, top + 3);
    *m.edit = flatEdit(this, m.name, {60, top, 170, 20}, m.limit);
    label(this, m.hintName, QStringLiteral("(max %1 Chars)").arg(m.limit), 236, top + 3, false);
    top += 23;
  }
  eMail_pass->setEchoMode(QLineEdit::Password);

  // Update System group.
  label(this, "Label22", QStringLiteral("Update System"), 8, 423);
  JvXPButton2 = button(this, "JvXPButton2", QStringLiteral("Open File"), {10, 443, 80, 22});
  Edit1 = named(new QLineEdit(this), "Edit1", {96, 444, 234, 21});
  JvXPButton5 = button(this, "JvXPButton5", QStringLiteral("Send System File"), {10, 472, 110, 22});
  JvgProgress2 = progressBar(this, "JvgProgress2", {126, 472, 204, 22});

  // Update Webserver Files group.
  label(this, "Label23", QStringLiteral("Update Webserver Files"), 8, 509);
  JvXPButton8 = button(this, "JvXPButton8", QStringLiteral("Make WSF File"), {222, 507, 110, 22});
  JvXPButton6 = button(this, "JvXPButton6", QStringLiteral("Open File"), {10, 535, 80, 22});
  Edit2 = named(new QLineEdit(this), "Edit2", {96, 536, 234, 21});
  JvXPButton7 = button(this, "JvXPButton7", QStringLiteral("Send WSF File"), {10, 564, 110, 22});
  JvgProgress1 = progressBar(this, "JvgProgress1", {126, 564, 204, 22});

  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(50);

  // The loading panel covers the whole client area; it is up when the dialog
  // is first shown, so the empty controls never show before the first load.
  Panel1 = named(new QFrame(this), "Panel1", {3, 3, 337, 606});
  Panel1->setAutoFillBackground(true);
  Label17 = named(new QLabel(QStringLiteral("Wait while loading..."), Panel1), "Label17", {0, 250, 337, 32});
  Label17->setFont(pixelFont(QStringLiteral("Verdana"), 24));
  Label17->setAlignment(Qt::AlignCenter);
  setTextColour(Label17, Qt::red);
  Label18 = named(new QLabel(QStringLiteral("Wait while loading..."), Panel1), "Label18", {0, 290, 337, 16});
  Label18->setFont(pixelFont(QStringLiteral("Verdana"), 13));
  Label18->setAlignment(Qt::AlignCenter);
  setTextColour(Label18, Qt::blue);
  Panel1->raise();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kLoadDelayMs);

  setTabOrder(DHCP, NTP);
  setTabOrder(NTP, NTP_stat);
  setTabOrder(NTP_stat, MAC_ADDRESS);
  setTabOrder(MAC_ADDRESS, IP_ADDRESS_STAT);
  setTabOrder(IP_ADDRESS_STAT, MASK_ADDRESS);
  setTabOrder(MASK_ADDRESS, GW_ADDRESS);
  setTabOrder(GW_ADDRESS, NTP_ADDRESS);
  setTabOrder(NTP_ADDRESS, ComboBox1);
  setTabOrder(ComboBox1, HOSTNAME);
  setTabOrder(HOSTNAME, JvXPButton3);
  setTabOrder(JvXPButton3, JvXPButton1);
  setTabOrder(JvXPButton1, JvXPButton4);
  setTabOrder(JvXPButton4, eMail_name);
  setTabOrder(eMail_name, eMail_pass);
  setTabOrder(eMail_pass, eMail_domain);
  setTabOrder(eMail_domain, eMail_rcpt);

  // Errors that a handler does not catch end it and show in the error box.
  connect(Timer1, &QTimer::timeout, this, [this] { ui::guarded(this, [this] { Timer1Timer(); }); });
  connect(JvXPButton3, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { JvXPButton3Click(); }); });
  connect(JvXPButton1, &QPushButton::clicked, this, [this] { JvXPButton1Click(); });
  connect(JvXPButton4, &QPushButton::clicked, this, [this] { JvXPButton4Click(); });
  connect(JvXPButton8, &QPushButton::clicked, this, [this] { JvXPButton8Click(); });
  // Only a change of the chosen entry looks a name up; typing into the edit
  // field chooses no entry, so it neither blocks on a lookup per keystroke nor
  // resolves half-typed names.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this,
          [this] { ui::guarded(this, [this] { ComboBox1Change(); }); });
  connectUploadGroups();
}

void TForm2::makeMacFlat() { MAC_ADDRESS->setFrame(false); }

// ---- showing and closing -----------------------------------------------------

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm2::FormShow() {
  JvXPButton5->hide();
  JvgProgress2->hide();
  JvXPButton7->hide();
  JvgProgress1->hide();
  Edit1->clear();
  Timer1->start();
  RetryCount = 0;
  JvgProgress1->setValue(0);
  ComboBox1->setCurrentIndex(0);
}

void TForm2::closeEvent(QCloseEvent* event) {
  // The load pumps window messages; a close box pressed then must not hide
  // the dialog under a load that is still sending requests.
  if (loading_ || uploading_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  // No button is the cancel button, so Escape closes nothing.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TForm2::JvXPButton4Click() { reject(); }

void TForm2::JvXPButton8Click() {
  if (builder_) builder_->exec();
}

// ---- load --------------------------------------------------------------------

void TForm2::JvXPButton1Click() {
  JvXPButton1->setEnabled(false);
  Timer1->start();
}

void TForm2::resetLoadedFields() {
  // A red mark belongs to the last "Set Target"; the load starts afresh.
  for (const AddressField& field : writtenAddressFields()) ui::setFieldColour(field.edit, Qt::white);
  // NTP_stat and the two IP address edits keep what they show: a unit that
  // does not answer those reads leaves the previous values in place.
  MAC_ADDRESS->clear();
  MASK_ADDRESS->setOctets(kAllAddresses);
  GW_ADDRESS->setOctets(kAllAddresses);
  NTP_ADDRESS->setOctets(kAllAddresses);
  HOSTNAME->clear();
  NTP->setChecked(false);
  DHCP->setChecked(false);
  eMail_name->clear();
  eMail_pass->clear();
  eMail_domain->clear();
  eMail_rcpt->clear();
}

void TForm2::Timer1Timer() {
  // The load pumps messages before it stops the timer; a second fire then
  // must not start a load inside the load.
  if (loading_) {
    Timer1->stop();
    return;
  }
  loading_ = true;
  // However the load ends, after its last step or on a network error, the
  // dialog comes back usable.
  const auto ready = qScopeGuard([this] {
    JvXPButton1->setEnabled(true);
    Panel1->hide();
    setEnabled(true);
    loading_ = false;
  });

  setEnabled(false);
  Label18->clear();
  QCoreApplication::processEvents();
  Panel1->show();
  Panel1->raise();
  Timer1->stop();
  resetLoadedFields();
  QCoreApplication::processEvents();
  for (const LoadStep& step : kLoadSteps) {
    Label18->setText(QString::fromLatin1(step.text));
    QCoreApplication::processEvents();
    if (link_) link_->SEND_UDP(QByteArray(), link::read_code(step.setting), link::UNIT_PORT, TargetAddress);
  }
}

// ---- replies -----------------------------------------------------------------

QCheckBox* TForm2::checkBoxFor(Code setting) const {
  switch (setting) {
    case Code::DHCP: return DHCP;
    case Code::NTP: return NTP;
    case Code::NTP_STATIC: return NTP_stat;
    default: return nullptr;
  }
}

ui::Ipv4Edit* TForm2::addressEditFor(Code setting) const {
  switch (setting) {
    case Code::GATEWAY: return GW_ADDRESS;
    case Code::NETMASK: return MASK_ADDRESS;
    case Code::STATIC_IP: return IP_ADDRESS_STAT;
    case Code::NTP_SERVER: return NTP_ADDRESS;
    case Code::DYNAMIC_IP: return IP_ADDRESS_DYN;
    default: return nullptr;
  }
}

QLineEdit* TForm2::textEditFor(Code setting) const {
  switch (setting) {
    case Code::HOSTNAME: return HOSTNAME;
    case Code::MAIL_NAME: return eMail_name;
    case Code::MAIL_PASS: return eMail_pass;
    case Code::MAIL_SMTP: return eMail_domain;
    case Code::MAIL_RCPT: return eMail_rcpt;
    default: return nullptr;
  }
}

void TForm2::applyReply(const link::DecodedReply& reply) {
  if (const auto* flag = std::get_if<link::FlagReply>(&reply)) {
    if (QCheckBox* box = checkBoxFor(flag->setting)) box->setChecked(flag->on);
  } else if (const auto* address = std::get_if<link::Ipv4Reply>(&reply)) {
    if (ui::Ipv4Edit* edit = addressEditFor(address->setting)) edit->setOctets(address->address);
  } else if (const auto* mac = std::get_if<link::MacReply>(&reply)) {
    MAC_ADDRESS->setText(QString::fromStdString(link::format_mac(mac->mac)));
  } else if (const auto* text = std::get_if<link::TextReply>(&reply)) {
    // Not cut to the typing limit: the reply may hold one character more.
    if (QLineEdit* edit = textEditFor(text->setting)) edit->setText(net::from_latin1(text->text));
  } else if (const auto* ack = std::get_if<link::BlockAckReply>(&reply)) {
    AckedBlock = ack->block;
  }
}

// ---- write -------------------------------------------------------------------

link::Bytes TForm2::writeCommand(Code setting) const {
  if (QCheckBox* box = checkBoxFor(setting)) return link::write_flag(setting, box->isChecked());
  if (QLineEdit* edit = textEditFor(setting)) return link::write_text(setting, net::to_latin1(edit->text()));
  if (setting == Code::MAC) {
    // The masked text with its dashes, an unfilled position read as a blank,
    // which the hexadecimal conversion refuses.
    QString text = MAC_ADDRESS->displayText();
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return link::write_mac(link::parse_mac(net::to_latin1(text)));
  }
  if (setting != Code::DYNAMIC_IP) {
    if (ui::Ipv4Edit* edit = addressEditFor(setting)) return link::write_ipv4(setting, edit->octets());
  }
  throw std::invalid_argument("no write command for this setting");
}

std::array<TForm2::AddressField, 4> TForm2::writtenAddressFields() const {
  return {{{IP_ADDRESS_STAT, "stat IP"}, {MASK_ADDRESS, "Mask"}, {GW_ADDRESS, "GW"}, {NTP_ADDRESS, "NTP"}}};
}

bool TForm2::addressesComplete() {
  QStringList incomplete;
  for (const AddressField& field : writtenAddressFields()) {
    const bool complete = field.edit->isComplete();
    ui::setFieldColour(field.edit, complete ? Qt::white : Qt::red);
    if (!complete) incomplete << QString::fromLatin1(field.caption);
  }
  if (incomplete.isEmpty()) return true;
  ui::showMessage(this, QStringLiteral("Abort! Incomplete IP address in %1: enter four numbers from 0 to 255.")
                            .arg(incomplete.join(QStringLiteral(", "))));
  return false;
}

void TForm2::JvXPButton3Click() {
  // Read with its blanks as 0, a half-typed address would move the unit
  // elsewhere: all are checked before the first command goes out.
  if (!addressesComplete()) return;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto normalCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // Each command is built from its control only when its turn comes: a MAC
    // that does not convert stops the set after the host name.
    const auto order = link::settings_in_write_order();
    net::send_write_commands(link_->client(), TargetAddress, order.size(),
                             [&](std::size_t i) { return writeCommand(order[i].code); });
  }
  reject();
}

// ---- NTP server list -----------------------------------------------------------

void TForm2::ComboBox1Change() {
  if (ComboBox1->currentIndex() <= 0) return;  // "select stat NTP", or no entry
  // A failed lookup changes nothing and says nothing.
  if (const auto address = net::resolve_ipv4(ComboBox1->currentText())) NTP_ADDRESS->setOctets(*address);
}
