#include "wsf/window/wsf_builder_dialog.h"

#include <QDir>
#include <QShowEvent>

#include "ui/form_properties.h"
#include "ui/guarded.h"
#include "ui/message_box.h"
#include "ui_wsf_builder_dialog.h"
#include "wsf/build/wsf_builder.h"
#include "wsf/format/container.h"

namespace veltra::wsf {

WsfBuilderDialog::WsfBuilderDialog(QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::WsfBuilderDialog>()),
      fileBuffer_(static_cast<qsizetype>(wsf::kBufferBytes), '\0') {
  ui_->setupUi(this);
  ui::applyFormProperties(*this);
  move(324, 210);  // setupUi gives a window its designed size but not its place
  // The list follows the window's size from the start, before it is first shown.
  layout()->activate();
  connect(ui_->addFilesButton, &QPushButton::clicked, this,
          [this] { ui::guarded(this, [this] { onAddFilesClicked(); }); });
  connect(ui_->makeWsfButton, &QPushButton::clicked, this,
          [this] { ui::guarded(this, [this] { onMakeWsfClicked(); }); });
}

WsfBuilderDialog::~WsfBuilderDialog() = default;

void WsfBuilderDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Every showing starts with an empty list.
  if (!event->spontaneous()) ui_->fileList->clear();
}

void WsfBuilderDialog::onAddFilesClicked() {
  const QStringList chosen = ui::runFileDialog(this, addFilesPicker);
  for (const QString& path : chosen) ui_->fileList->appendPlainText(QDir::toNativeSeparators(path));
}

void WsfBuilderDialog::onMakeWsfClicked() {
  const QStringList files = wsf::listed_files(ui_->fileList->toPlainText());
  if (files.isEmpty()) {
    ui::showMessage(this, QStringLiteral("First select files!"));
    return;
  }
  // Sizes are measured and the header made before the output is asked for,
  // so a list that cannot be built is reported without a dialog.
  const auto plan = wsf::plan_wsf(files);
  if (!plan) {
    ui::showError(this, plan.error());
    return;
  }
  const QStringList output = ui::runFileDialog(this, savePicker);
  if (output.isEmpty()) return;
  if (const auto written = wsf::write_wsf(output.front(), *plan, fileBuffer_); !written) {
    ui::showError(this, written.error());
    return;
  }
  accept();
}

}  // namespace veltra::wsf
