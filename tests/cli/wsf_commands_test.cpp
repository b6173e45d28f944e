// wsf build, list and extract on real files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "cli_harness.h"
#include "wsf/format/container.h"

namespace veltra::cli {
namespace {

using namespace harness;
namespace fs = std::filesystem;

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class WsfCommand : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  std::string spath(const char* name) const { return path(name).toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(WsfCommand, BuildListExtractRoundTrip) {
  QDir().mkpath(path("site/img"));
  QByteArray logo(70000, '\0');
  for (int i = 0; i < logo.size(); ++i) logo[i] = static_cast<char>(i * 7);
  write_file(path("site/index.htm"), "<html>unit</html>");
  write_file(path("site/img/logo.gif"), logo);
  write_file(path("site/empty.txt"), {});

  const ToolRun built = veltra({"wsf", "build", "-o", spath("web.wsf"), spath("site/index.htm"), spath("site/img/logo.gif"),
                            spath("site/empty.txt")});
  ASSERT_EQ(built.code, 0) << built.err;
  const ToolRun listed = veltra({"wsf", "list", spath("web.wsf")});
  EXPECT_EQ(listed.code, 0);
  EXPECT_EQ(listed.out, "17\tindex.htm\n70000\tlogo.gif\n0\tempty.txt\n");

  const ToolRun extracted = veltra({"wsf", "extract", spath("web.wsf"), spath("out")});
  ASSERT_EQ(extracted.code, 0) << extracted.err;
  EXPECT_EQ(read_all(path("out/index.htm")), "<html>unit</html>");
  EXPECT_EQ(read_all(path("out/logo.gif")), logo);
  EXPECT_TRUE(QFile::exists(path("out/empty.txt")));

  // A second extract does not overwrite unless asked.
  write_file(path("out/index.htm"), "changed");
  EXPECT_EQ(veltra({"wsf", "extract", spath("web.wsf"), spath("out")}).code, kExitFailed);
  EXPECT_EQ(read_all(path("out/index.htm")), "changed");
  EXPECT_EQ(veltra({"wsf", "extract", spath("web.wsf"), spath("out"), "--force"}).code, 0);
  EXPECT_EQ(read_all(path("out/index.htm")), "<html>unit</html>");
}

// A container with a second member of the given name, made byte by byte so
// any name can be tried.
QByteArray container_with(const std::string& name) {
  wsf::Bytes out{wsf::kLeadByte};
  const std::vector<std::string> names = {"ok.txt", name};
  std::size_t header = 2;
  for (const auto& n : names) header += 7 + n.size();
  std::size_t offset = header;
  for (const auto& n : names) {
    out.push_back(static_cast<std::uint8_t>(n.size()));
    out.insert(out.end(), n.begin(), n.end());
    for (std::size_t v : {std::size_t{2}, offset})
      for (int shift : {16, 8, 0}) out.push_back(static_cast<std::uint8_t>(v >> shift));
    offset += 2;
  }
  out.push_back(wsf::kEndByte);
  for (const char* data : {"ok", "no"}) out.insert(out.end(), data, data + 2);
  return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

TEST_F(WsfCommand, ExtractRefusesNamesThatLeaveTheDirectory) {
  const std::vector<std::string> names = {"../escape.txt", "..", ".", "sub/file", "/etc/passwd", "..\\up.txt",
                                         "C:evil", "line\nbreak"};
  for (const std::string& name : names) {
    write_file(path("bad.wsf"), container_with(name));
    ASSERT_TRUE(veltra({"wsf", "list", spath("bad.wsf")}).code == 0) << name;  // well-formed otherwise
    const ToolRun r = veltra({"wsf", "extract", spath("bad.wsf"), spath("jail/inner"), "--force"});
    EXPECT_EQ(r.code, kExitBadFile) << name;
    EXPECT_NE(r.err.find("refused"), std::string::npos) << name;
    // Nothing at all was written, not even the harmless first member.
    EXPECT_FALSE(fs::exists(spath("jail"))) << name;
    EXPECT_FALSE(fs::exists(spath("escape.txt"))) << name;
  }
}

TEST_F(WsfCommand, MalformedOrMissingFilesAreBadFiles) {
  write_file(path("junk.wsf"), "Z\x05");
  EXPECT_EQ(veltra({"wsf", "list", spath("junk.wsf")}).code, kExitBadFile);
  EXPECT_EQ(veltra({"wsf", "list", spath("missing.wsf")}).code, kExitBadFile);
  EXPECT_EQ(veltra({"wsf", "build", "-o", spath("x.wsf"), spath("missing.htm")}).code, kExitBadFile);
  EXPECT_FALSE(QFile::exists(path("x.wsf")));
}

}  // namespace
}  // namespace veltra::cli
