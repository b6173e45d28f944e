#include "fleet_window/audit_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>

#include "ui_audit_dialog.h"

namespace veltra::fleet_window {

AuditDialog::AuditDialog(const QString& path, Lines lines, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AuditDialog>()), lines_(std::move(lines)) {
  ui_->setupUi(this);
  ui_->pathLabel->setText(QDir::toNativeSeparators(path));
  connect(ui_->refreshButton, &QPushButton::clicked, this, &AuditDialog::refresh);
  connect(ui_->selectedOnlyCheck, &QCheckBox::toggled, this, &AuditDialog::refresh);
  connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::accept);
  refresh();
}

AuditDialog::~AuditDialog() = default;

void AuditDialog::refresh() {
  const QStringList text = lines_ ? lines_(ui_->selectedOnlyCheck->isChecked()) : QStringList();
  ui_->auditText->setPlainText(text.join(QLatin1Char('\n')));
  // The latest lines are the ones asked about most.
  ui_->auditText->verticalScrollBar()->setValue(ui_->auditText->verticalScrollBar()->maximum());
}

}  // namespace veltra::fleet_window
