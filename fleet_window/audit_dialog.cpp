#include "fleet_window/audit_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>

#include "fleet_window/row_facts.h"
#include "ui/screen_fit.h"
#include "ui_audit_dialog.h"

namespace veltra::fleet_window {
namespace {

// The fields of a record as veltra audit prints them: who and where, then
// for a write the setting, old -> new and the read-back, for an upload its
// kind, the file and how it ended.
const QStringList kColumns = {
    QStringLiteral("Time"),           QStringLiteral("Program"), QStringLiteral("User"),
    QStringLiteral("Host"),           QStringLiteral("MAC"),     QStringLiteral("Setting or upload"),
    QStringLiteral("Change or file"), QStringLiteral("Result")};

}  // namespace

AuditDialog::AuditDialog(const QString& path, Lines lines, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AuditDialog>()), lines_(std::move(lines)) {
  ui_->setupUi(this);
  ui_->pathLabel->setText(QDir::toNativeSeparators(path));
  ui_->auditList->setHeaderLabels(kColumns);
  ui_->auditList->header()->setStretchLastSection(false);
  connect(ui_->refreshButton, &QPushButton::clicked, this, &AuditDialog::refresh);
  connect(ui_->selectedOnlyCheck, &QCheckBox::toggled, this, &AuditDialog::refresh);
  connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* copy = new QShortcut(QKeySequence::Copy, ui_->auditList, nullptr, nullptr, Qt::WidgetShortcut);
  connect(copy, &QShortcut::activated, this, [this] {
    QStringList text;
    for (int i = 0; i < ui_->auditList->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = ui_->auditList->topLevelItem(i);
      if (!item->isSelected()) continue;
      QStringList fields;
      for (int c = 0; c < item->columnCount(); ++c) fields << item->text(c);
      text << fields.join(QLatin1Char('\t'));
    }
    if (!text.isEmpty()) QApplication::clipboard()->setText(text.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  });
  ui::keepOnScreen(*this);
  refresh();
}

AuditDialog::~AuditDialog() = default;

void AuditDialog::refresh() {
  const Result<AuditListing, QString> listing =
      lines_ ? lines_(ui_->selectedOnlyCheck->isChecked()) : Result<AuditListing, QString>(AuditListing{});
  QTreeWidget& list = *ui_->auditList;
  list.clear();
  QList<QTreeWidgetItem*> items;
  for (const QString& line : listing ? listing->lines : QStringList{}) {
    auto* item = new QTreeWidgetItem(line.split(QLatin1Char('\t')));
    for (int c = 0; c < item->columnCount(); ++c) item->setToolTip(c, item->text(c));
    items << item;
  }
  list.addTopLevelItems(items);
  QString problem = listing ? QString() : listing.error();
  if (listing && listing->unreadable > 0)
    problem = QStringLiteral("%1 not readable").arg(countText(listing->unreadable, "line is", "lines are"));
  ui_->problemLabel->setText(problem);
  ui_->problemLabel->setVisible(!problem.isEmpty());
  // Every field whole: each column as wide as what it holds, the list scrolling sideways where the screen is narrower.
  for (int c = 0; c < list.columnCount(); ++c) list.resizeColumnToContents(c);
  int wanted = 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < list.columnCount(); ++c) wanted += list.columnWidth(c);
  if (layout()) layout()->activate();
  const int extra = width() - list.width();
  if (wanted + extra > width()) {
    resize(wanted + extra, height());
    if (isVisible()) ui::fitOnScreen(*this);
  }
  // The latest records are the ones asked about most: in view once the list has its size.
  QTimer::singleShot(0, &list, [&list] { list.scrollToBottom(); });
}

}  // namespace veltra::fleet_window
