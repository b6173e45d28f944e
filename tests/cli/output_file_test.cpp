// What an option naming an output file does with what stands at the path:
// "-" is standard output, a folder is no file to write, except for export,
// which writes HOST.json into it, and an export holding the mail password is
// readable by its owner only.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fstream>

#include "cli_harness.h"
#include "tests/support/test_platform.h"

namespace veltra::cli {
namespace {

using namespace harness;

TEST(OutputFile, DashIsStandardOutput) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  units.start(net.at(10));
  QTemporaryDir dir;
  const std::string page = dir.filePath("index.htm").toStdString();
  std::ofstream(page, std::ios::binary) << "<p>";
  const bool dash_existed = QFile::exists(QStringLiteral("-"));

  const ToolRun exported = veltra({"export", net.at(10), "-o", "-"});
  EXPECT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.out.rfind("{\n    \"format\": \"veltra-settings\"", 0), 0u) << exported.out;

  const ToolRun built = veltra({"wsf", "build", "-o", "-", page});
  EXPECT_EQ(built.code, 0) << built.err;
  EXPECT_EQ(built.out.rfind(std::string("\x5A\x09index.htm", 11), 0), 0u) << built.out;
  // What was done is said where it does not mix with the bytes.
  EXPECT_NE(built.err.find("1 member"), std::string::npos) << built.err;

  EXPECT_EQ(QFile::exists(QStringLiteral("-")), dash_existed) << "a file named '-' was made";
  if (!dash_existed) QFile::remove(QStringLiteral("-"));
}

TEST(OutputFile, AFolderIsNoFileToWrite) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("backups"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // wsf build has one output file: a folder there is refused and left alone.
  const std::string page = dir.filePath(QStringLiteral("index.htm")).toStdString();
  std::ofstream(page) << "<p>";
  const ToolRun built = veltra({"wsf", "build", "-o", folder.toStdString(), page});
  EXPECT_NE(built.code, 0);
  EXPECT_NE(built.err.find("is a directory"), std::string::npos) << built.err;
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(OutputFile, AFolderReceivesHostJsonWhateverTheNumberOfHosts) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  units.start(net.at(11));
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("backups"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::string list = dir.filePath(QStringLiteral("one.txt")).toStdString();
  std::ofstream(list) << net.at(11) + "\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", net.at(11), "-o", folder.toStdString()},
        std::vector<std::string>{"export", "--hosts", list, "-o", folder.toStdString()}}) {
    QFile::remove(folder + QStringLiteral("/") + net.text(11) + QStringLiteral(".json"));
    const ToolRun r = veltra(args);
    EXPECT_EQ(r.code, 0) << args[1] << "\n" << r.err;
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/") + net.text(11) + QStringLiteral(".json")).isFile()) << args[1];
  }
}

TEST(OutputFile, AnExportWithThePasswordIsReadableByItsOwnerOnly) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  if (veltra::tests::kWindowsBuild) GTEST_SKIP() << "Windows files have no owner, group and other permissions";
  units.start(net.at(12));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("unit.json"));
  const QString folder = dir.filePath(QStringLiteral("fleet"));
  constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

  // A new file, a file that was readable by all before, and a file in a folder.
  for (int round = 0; round < 2; ++round) {
    const ToolRun r = veltra({"export", net.at(12), "-o", file.toStdString(), "--show-secrets"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(QFile::permissions(file) & kOthers, QFileDevice::Permissions()) << round;
    EXPECT_TRUE(QFile::permissions(file).testFlags(kOwnerOnly)) << round;
    QFile::setPermissions(file, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  }
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(veltra({"export", net.at(12), "-o", folder.toStdString(), "--show-secrets"}).code, 0);
  EXPECT_EQ(QFile::permissions(folder + QStringLiteral("/") + net.text(12) + QStringLiteral(".json")) & kOthers,
            QFileDevice::Permissions());

  EXPECT_NE(veltra({"export", "--help"}).out.find("0600"), std::string::npos);
}

}  // namespace
}  // namespace veltra::cli
