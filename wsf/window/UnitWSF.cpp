/*
 * A dialog where the operator lists paths and builds a .wsf from them. Add Files appends the
 * chosen paths; Make WSF plans the build from the list, asks for an output path and writes the
 * file. The write goes through one buffer allocated at construction and reused for every build.
 * Each show requested by the program clears the list, and resizing keeps the list's margins fixed.
 */
#include "wsf/window/UnitWSF.h"

#include <QDir>
#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

#include "ui/form_controls.h"
#include "ui/guarded.h"
#include "ui/message_box.h"
#include "wsf/format/container.h"
#include "wsf/build/wsf_builder.h"

using namespace veltra;

namespace {

// The list keeps these margins to the window's right and bottom edges.
constexpr int kListLeft = 120;
constexpr int kListTop = 8;
constexpr int kListRightMargin = 7;
constexpr int kListBottomMargin = 8;

}  // namespace

TForm3::TForm3(QWidget* parent)
    : QDialog(parent), FileBuffer(static_cast<qsizetype>(wsf::kBufferBytes), '\0') {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("WebServerFile"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  resize(780, 441);
  move(324, 210);

  JvXPButton8 = ui::button(this, "JvXPButton8", QStringLiteral("Add Files"), {7, 10, 105, 21});
  JvXPButton1 = ui::button(this, "JvXPButton1", QStringLiteral("Make WSF"), {7, 42, 105, 21});
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // 653 = 780 - 120 - 7 and 425 = 441 - 8 - 8, the same margins resizeEvent keeps.
  Memo1->setGeometry(kListLeft, kListTop, 653, 425);

  connect(JvXPButton8, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { JvXPButton8Click(); }); });
  connect(JvXPButton1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { JvXPButton1Click(); }); });
}

void TForm3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring the window, so they keep the
  // operator's list.
  if (!event->spontaneous()) FormShow();
}

void TForm3::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The list's left and top stay fixed while it grows or shrinks with the window.
  Memo1->setGeometry(kListLeft, kListTop, width() - kListLeft - kListRightMargin,
                     height() - kListTop - kListBottomMargin);
}

void TForm3::FormShow() { Memo1->clear(); }

void TForm3::JvXPButton8Click() {
  const QStringList chosen = ui::runFileDialog(this, OpenDialog1);
  // Native separators suit the operator; member names are cut at either "\" or "/".
  for (const QString& path : chosen) Memo1->appendPlainText(QDir::toNativeSeparators(path));
}

void TForm3::JvXPButton1Click() {
  const QStringList files = wsf::listedFiles(Memo1->toPlainText());
  // A list with only blank lines also counts as empty.
  if (files.isEmpty()) {
    ui::showMessage(this, QStringLiteral("First select files!"));
    return;
  }
  // Sizes are measured and the header made before the output is asked for,
  // so a list that cannot be built is reported without a dialog.
  const auto plan = wsf::planWsf(files);
  if (!plan) {
    ui::showError(this, plan.error());
    return;
  }
  const QStringList output = ui::runFileDialog(this, SaveDialog1);
  // An empty result means the save dialog was cancelled, and nothing is written.
  if (output.isEmpty()) return;
  if (const auto written = wsf::writeWsf(output.front(), *plan, FileBuffer); !written) {
    ui::showError(this, written.error());
    return;
  }
  // The dialog closes only after a successful write; after an error it stays open with the list
  // intact.
  accept();
}
