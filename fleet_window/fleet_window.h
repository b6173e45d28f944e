#pragma once
// The fleet window "VELTRA Fleet": every unit in one table. Find, read, apply,
// upload, stop, retry and export act on the table's units through the fleet
// session; the window holds no protocol or fleet logic, only what the
// operator sees and chooses. Rows change in batches delivered on this
// window's thread, so the interface never waits for a unit. It opens with the
// last inventory in the table, counts the units by state (each count also
// shows just those units), and keeps what the operator chose for a job, so
// that a retry starts from the same file or values.
#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "base/result.h"
#include "fleet_window/apply_dialog.h"
#include "fleet_window/upload_dialog.h"
#include "fleet_window/window_memory.h"

namespace Ui {
class FleetWindow;
}
class QSortFilterProxyModel;
class QTableView;

namespace veltra::fleet_window {

class FleetModel;
class FleetSession;
class KeptSelection;
class RowInbox;
class UnitFilter;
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
  QSortFilterProxyModel& sortedView();

  // The selected rows' keys that the table shows, in the order it shows them.
  QStringList selectedKeys() const;
  // Selects exactly these rows; those the filter hides show selected once it shows them.
  void selectKeys(const QStringList& keys);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The table's context menu, from the mouse and the keyboard.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Run { None, Find, Read, Preview, Write, Upload };

  void addShortcuts();
  void connectActions();
  void setUpStateTabs();
  void setUpTableMenu();
  void showRemembered();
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
  void onTableMenu(const QPoint& at, int column);
  void showUnitInFull();

  RunSettings runSettings() const;
  std::vector<UnitRow> selectedRows() const;
  // What the upload will do beyond the file, the canary units named.
  QString uploadRules(const std::vector<UnitRow>& targets) const;
  // A run started: the buttons follow, and the rows it serves wait.
  void started(Run run, const Result<void, QString>& start, const QString& what, const QStringList& keys);
  void setRunning(bool running);
  void showStatus(const QString& text);
  void updateCounts();
  void showAge();

  std::unique_ptr<Ui::FleetWindow> ui_;
  FleetModel* model_ = nullptr;
  UnitFilter* filter_ = nullptr;
  KeptSelection* selection_ = nullptr;
  RowInbox* inbox_ = nullptr;
  FleetSession* session_ = nullptr;
  WindowMemory memory_;
  QTimer countsDue_;  // the counts follow the table, once per batch
  QTimer ticker_;     // every second: stalled uploads, the table's age
  Run running_ = Run::None;
  QDateTime foundAt_;  // when the units in the table were last found (the remembered inventory's time at start)
  // What the operator chose for the last apply and upload, offered again.
  std::optional<ApplyInput> lastApply_;
  std::optional<UploadInput> lastUpload_;
  QStringList previewed_;  // the rows the open preview is about
};

}  // namespace veltra::fleet_window
