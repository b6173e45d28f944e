// The Tab key visits each window's controls in their designed order. The
// order lives in the windows' layout files, where moving a control or adding
// one silently puts it at the end of the chain.
#include <QWidget>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/startup.h"
#include "fleet_window/apply_dialog.h"
#include "fleet_window/audit_dialog.h"
#include "fleet_window/fleet_window.h"
#include "fleet_window/preview_dialog.h"
#include "fleet_window/upload_dialog.h"
#include "settings/unit_settings_dialog.h"
#include "wsf/window/wsf_builder_dialog.h"

using veltra::app::createWindows;
using veltra::app::Windows;

namespace {

// The controls that Tab can stop at, in the order of the window's focus chain,
// which is the order Tab follows. Parts of compound controls (a spin box's
// edit) are Qt's own and carry no designed name.
QStringList tabStops(QWidget& window) {
  QStringList names;
  QWidget* w = &window;
  for (int i = 0; i < 500; ++i) {  // the chain is a ring; bounded in case it is not
    w = w->nextInFocusChain();
    if (w == &window) break;
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    names << w->objectName();
  }
  return names;
}

TEST(TabOrder, EveryWindowVisitsItsControlsInTheDesignedOrder) {
  Windows windows = createWindows();
  veltra::fleet_window::FleetWindow fleet;
  veltra::fleet_window::ApplyDialog apply(2, {}, &fleet);
  veltra::fleet_window::PreviewDialog preview({}, &fleet);
  veltra::fleet_window::AuditDialog audit(QStringLiteral("audit.jsonl"), {}, &fleet);
  veltra::fleet_window::UploadDialog upload(2, QStringLiteral("rules"), {}, &fleet);
  const struct {
    QWidget* window;
    QStringList designed;
  } cases[] = {
      {windows.mainWindow.get(),
       {"unitList", "broadcastButton", "clearLogButton", "makeWsfButton", "selectByIpButton", "ipAddressEdit",
        "selectByUrlButton", "hostNameEdit", "timeoutSpin", "clientLog"}},
      // The dynamic address is shown only and never enabled, so Tab passes it
      // by wherever it stands in the chain.
      {windows.settingsDialog.get(),
       {"dhcpCheck",
        "ntpCheck",
        "ntpStaticCheck",
        "macEdit",
        "staticIpEdit",
        "netmaskEdit",
        "gatewayEdit",
        "ntpServerEdit",
        "ntpServerList",
        "hostnameEdit",
        "setTargetButton",
        "reloadButton",
        "cancelButton",
        "mailNameEdit",
        "mailPassEdit",
        "mailSmtpEdit",
        "mailRcptEdit",
        "dynamicIpEdit",
        "openSystemFileButton",
        "systemFileEdit",
        "sendSystemFileButton",
        "makeWsfButton",
        "openWebFileButton",
        "webFileEdit",
        "sendWebFileButton"}},
      {windows.builder.get(), {"addFilesButton", "makeWsfButton", "fileList"}},
      {&fleet,
       {"rangesEdit", "hostListEdit", "hostListButton", "adaptersCheck", "findButton", "readButton", "applyButton",
        "uploadButton", "stopButton", "retryButton", "exportButton", "auditButton", "timeoutSpin", "resendSpin",
        "canarySpin", "maxFailuresSpin", "filterEdit", "stateTabs", "unitTable"}},
      // Each setting's box, then its field; the successive addresses after the static address.
      {&apply,
       {"valuesRadio",     "documentRadio",  "documentEdit",   "documentButton",  "planRadio",      "planEdit",
        "planButton",      "dhcpChange",     "dhcpField",      "ntpChange",       "ntpField",       "ntpStaticChange",
        "ntpStaticField",  "hostnameChange", "hostnameField",  "gatewayChange",   "gatewayField",   "netmaskChange",
        "netmaskField",    "staticIpChange", "staticIpField",  "successiveCheck", "macChange",      "macField",
        "ntpServerChange", "ntpServerField", "mailNameChange", "mailNameField",   "mailPassChange", "mailPassField",
        "mailSmtpChange",  "mailSmtpField",  "mailRcptChange", "mailRcptField",   "previewButton",  "cancelButton"}},
      {&preview, {"previewTree", "writeButton", "cancelButton"}},
      {&audit, {"auditList", "selectedOnlyCheck", "refreshButton", "closeButton"}},
      {&upload, {"systemRadio", "webRadio", "fileEdit", "fileButton", "uploadButton", "cancelButton"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window->windowTitle().toStdString());
    EXPECT_EQ(tabStops(*c.window).join(QLatin1Char(' ')).toStdString(),
              c.designed.join(QLatin1Char(' ')).toStdString());
  }
}

}  // namespace
