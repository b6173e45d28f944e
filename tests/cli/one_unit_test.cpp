// One unit is one unit however it is written. Units on 127.0.121.40 to .59.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

std::string write_file(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
  const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(OneUnit, TwoSpellingsOfOneAddressAreServedOnce) {
  auto unit = start_unit("127.0.121.40");
  QTemporaryDir dir;
  const std::string file = write_file(dir, "firmware.bin", std::string(3000, 'u'));
  const ToolRun upload = veltra({"upload", "127.0.121.40", "::ffff:127.0.121.40", "--system", file});
  EXPECT_EQ(upload.code, 0) << upload.err;
  EXPECT_EQ(unit->files().size(), 1u);
  EXPECT_NE(upload.err.find("::ffff:127.0.121.40"), std::string::npos) << "the one left out is named\n" << upload.err;

  // A plan that names one unit twice is refused before anything is sent.
  unit->clearReceived();
  const std::string plan =
      write_file(dir, "plan.csv", "host,MAIL_SMTP\n127.0.121.40,one.example\n::ffff:127.0.121.40,two.example\n");
  const ToolRun planned = veltra({"import", "--csv", plan});
  EXPECT_EQ(planned.code, kExitBadFile) << planned.err;
  EXPECT_NE(planned.err.find("planned twice"), std::string::npos) << planned.err;
  EXPECT_TRUE(unit->received().empty());
}

}  // namespace
}  // namespace veltra::cli
