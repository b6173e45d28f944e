// The standard error box shows an error's text as it was written: socket and
// system errors carry UTF-8, whatever the system's 8-bit code page.
#include <gtest/gtest.h>

#include "link/net/udp_client.h"
#include "ui/guarded.h"
#include "ui/message_box.h"

using namespace veltra;

TEST(ErrorBox, AnErrorsTextShowsAsWrittenInUtf8) {
  ui::testing::recordBoxes(true);
  const char* text =
      "Zugriff verweigert: \xC3\xBC\xC3\x9F \xC5\x82\xC3\xB3"
      "d\xC5\xBA";  // üß łódź
  ui::guarded(nullptr, [text] { throw net::SocketError(text); });
  const auto boxes = ui::testing::takeShownBoxes();
  ui::testing::recordBoxes(false);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
  EXPECT_EQ(boxes[0].text, QString::fromUtf8(text)) << boxes[0].text.toStdString();
}
