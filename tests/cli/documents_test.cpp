// Settings documents and CSV plans read strictly: a file that cannot be read
// as text is a bad file. Units on 127.0.121.20 to .39.
#include <gtest/gtest.h>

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

TEST(StrictDocuments, TextThatIsNotTextIsABadFile) {
  auto unit = start_unit("127.0.121.26");
  const std::string host = "127.0.121.26";
  const struct {
    const char* what;
    bool csv;
    std::string file;
    const char* said;
  } cases[] = {
      {"a raw control character in a JSON string", false, "{\"MAIL_NAME\": \"a\x01" "b\"}", "U+0001"},
      {"a lone surrogate", false, R"({"MAIL_NAME": "a\ud800b"})", "lone surrogate"},
      {"CSV that is not UTF-8", true, "host,HOSTNAME\n" + host + ",\xE9t\xE9\n", "not UTF-8"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const std::string file = write_file(dir, c.csv ? "plan.csv" : "doc.json", c.file);
    const ToolRun r = c.csv ? veltra({"import", "--csv", file}) : veltra({"import", host, file});
    EXPECT_EQ(r.code, kExitBadFile) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err.find("U+FFFD"), std::string::npos) << c.what << "\n" << r.err;
  }
  EXPECT_TRUE(unit->received().empty());
}

}  // namespace
}  // namespace veltra::cli
