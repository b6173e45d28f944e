/*
 * Builds the confirmation shown before an apply writes anything: a summary line, then a tree with
 * one top item per unit (its title and verdict) and a child per changed setting with its now and
 * after values. Write accepts the dialog and is enabled only when nothing refuses the whole apply
 * and at least one unit is writable; Cancel rejects it.
 */
#include "fleet_window/preview_dialog.h"

#include <QPushButton>
#include <QTreeWidgetItem>

#include "ui/screen_fit.h"
#include "ui_preview_dialog.h"

namespace veltra::fleet_window {
namespace {

// A unit without a known MAC is titled by its host alone; otherwise two spaces separate host and
// MAC.
QString unitTitle(const PreviewUnit& unit) {
  return unit.mac.isEmpty() ? unit.host : unit.host + QStringLiteral("  ") + unit.mac;
}

// A problem outranks changes, so such a unit reads "not written" even when changes are listed
// under it; otherwise 3 changes and kept {name} give "3 changes; keeps its own name".
QString unitVerdict(const PreviewUnit& unit) {
  if (!unit.problem.isEmpty()) return QStringLiteral("not written: ") + unit.problem;
  QString text =
      unit.changes.empty()
          ? QStringLiteral("no change, not written")
          : QStringLiteral("%1 %2").arg(unit.changes.size()).arg(unit.changes.size() == 1 ? "change" : "changes");
  if (!unit.kept.isEmpty()) text += QStringLiteral("; keeps its own ") + unit.kept.join(QStringLiteral(", "));
  return text;
}

}  // namespace

// A refusal replaces the count, since nothing is written then. Otherwise 5 units, 3 writable, 1
// with a problem and 2 keeping identity give "3 of 5 units would change, 1 cannot be written, 2
// keep their own identity."
QString previewSummary(const Preview& preview) {
  if (!preview.refusals.isEmpty())
    return QStringLiteral("Nothing can be written: ") + preview.refusals.join(QStringLiteral("; "));
  int kept = 0;
  int problems = 0;
  for (const PreviewUnit& u : preview.units) {
    kept += u.kept.isEmpty() ? 0 : 1;
    problems += u.problem.isEmpty() ? 0 : 1;
  }
  const int writable = preview.writableUnits();
  const int total = static_cast<int>(preview.units.size());
  QString text = QStringLiteral("%1 of %2 %3 would change").arg(writable).arg(total).arg(total == 1 ? "unit" : "units");
  if (problems > 0) text += QStringLiteral(", %1 cannot be written").arg(problems);
  if (kept == 1) text += QStringLiteral(", 1 keeps its own identity");
  if (kept > 1) text += QStringLiteral(", %1 keep their own identity").arg(kept);
  return text + QLatin1Char('.');
}

PreviewDialog::PreviewDialog(const Preview& preview, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PreviewDialog>()) {
  ui_->setupUi(this);
  ui_->summaryLabel->setText(previewSummary(preview));
  ui_->previewTree->setHeaderLabels({QStringLiteral("Unit, setting"), QStringLiteral("Now"), QStringLiteral("After")});
  for (const PreviewUnit& unit : preview.units) {
    auto* item = new QTreeWidgetItem(ui_->previewTree, {unitTitle(unit), unitVerdict(unit)});
    item->setFirstColumnSpanned(false);
    for (const PreviewChange& change : unit.changes)
      new QTreeWidgetItem(item, {change.setting, change.now, change.after});
  }
  ui_->previewTree->expandAll();
  for (int c = 0; c < 3; ++c) ui_->previewTree->resizeColumnToContents(c);
  const bool canWrite = preview.refusals.isEmpty() && preview.writableUnits() > 0;
  ui_->writeButton->setEnabled(canWrite);
  if (canWrite) {
    const int n = preview.writableUnits();
    ui_->writeButton->setText(QStringLiteral("&Write to %1 %2").arg(n).arg(n == 1 ? "unit" : "units"));
  }
  connect(ui_->writeButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ui::keepOnScreen(*this);
}

PreviewDialog::~PreviewDialog() = default;

}  // namespace veltra::fleet_window
