// Text from and to units: each byte is the character of the same number
// (Latin-1), in the window as in the command-line tool and on every platform.
// The Windows ANSI code page (1252) differs in 0x80-0x9F; using it in the
// window would turn a byte 0x93 into U+201C and a value read in the window
// and written by the tool into different bytes.
#include "link/core/unit_settings.h"
#include "sim/sim_config.h"
#include "tests/settings/dialog_fixture.h"

namespace settings_test {
namespace {

TEST_F(DialogTest, TextBytesShowAsTheirOwnCharacterAndGoBackUnchanged) {
  UnitSettings s = veltra::sim::default_settings();
  s.hostname = "h\x80\x93\x9F\xE9";
  veltra::sim::SimUnit& unit = units.start(net.at(30), s);
  useClient(net.at(130), 300);
  showAndLoad(net.text(30));

  const QString shown = control<QLineEdit>(*dialog, "hostnameEdit")->text();
  const char16_t expected[] = {u'h', 0x80, 0x93, 0x9F, 0xE9};
  EXPECT_EQ(shown, QString::fromUtf16(expected, 5));
  clickSetTarget();
  EXPECT_EQ(unit.settings().hostname, s.hostname);
}

}  // namespace
}  // namespace settings_test
