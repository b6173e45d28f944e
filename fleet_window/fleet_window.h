#pragma once
// The fleet window "VELTRA Fleet": every unit in one table. Find, read, apply,
// upload, stop, retry and export act on the table's units through the fleet
// session; the window holds no protocol or fleet logic, only what the
// operator sees and chooses. Rows change in batches delivered on this
// window's thread, so the interface never waits for a unit.
#include <QStringList>
#include <QWidget>
#include <memory>

#include "fleet_window/window_memory.h"

namespace Ui {
class FleetWindow;
}
class QSortFilterProxyModel;
class QTableView;

namespace veltra::fleet_window {

class FleetModel;
class FleetSession;
class RowInbox;
struct Preview;
struct RunSettings;
struct UnitRow;

class FleetWindow : public QWidget {
  Q_OBJECT
 public:
  explicit FleetWindow(QWidget* parent = nullptr);
  ~FleetWindow() override;

  FleetModel& model() { return *model_; }
  FleetSession& session() { return *session_; }
  RowInbox& inbox() { return *inbox_; }
  QTableView& table();
  QSortFilterProxyModel& sortedView() { return *proxy_; }

  // The selected rows' keys, in the order the table shows them.
  QStringList selectedKeys() const;
  // Selects exactly these rows (those the filter hides stay unselected).
  void selectKeys(const QStringList& keys);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void addShortcuts();
  void connectActions();
  void onFind();
  void onRead();
  void onApply();
  void onUpload();
  void onStop();
  void onRetryFailed();
  void onExport();
  void onAudit();
  void onChooseHostList();
  void onPreviewReady(const Preview& preview);
  void onRunEnded(const QString& summary);

  RunSettings runSettings() const;
  std::vector<UnitRow> selectedRows() const;
  // A run started: the buttons follow, and the rows it serves wait.
  void started(const QString& refusal, const QString& what, const QStringList& keys);
  void setRunning(bool running);
  void showStatus(const QString& text);

  std::unique_ptr<Ui::FleetWindow> ui_;
  FleetModel* model_ = nullptr;
  QSortFilterProxyModel* proxy_ = nullptr;
  RowInbox* inbox_ = nullptr;
  FleetSession* session_ = nullptr;
  WindowMemory memory_;
};

}  // namespace veltra::fleet_window
