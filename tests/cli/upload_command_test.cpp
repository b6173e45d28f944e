// upload against simulated units: the file the unit ends up
// with, and the outcome as exit code and text.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

// Bytes vary with position and do not repeat every 256: byte 1 is 31 and byte 9 is 23, while byte
// 256 is 1 rather than byte 0's 0, so a shifted, dropped or repeated block shows up in the
// comparison.
QByteArray pattern(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 256) & 0xFF);
  return bytes;
}

class UploadCommand : public ::testing::Test {
 protected:
  // Writes the bytes into the fixture's temporary directory and returns the full path; a file of
  // the same name is overwritten, as happens with w.wsf in the fleet test.
  std::string file(const char* name, const QByteArray& bytes) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path.toStdString();
  }
  QTemporaryDir dir_;
};

TEST_F(UploadCommand, FilesArriveByteIdentical) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  const struct {
    const char* flag;
    const char* name;
    int size;
    bool system;
  } cases[] = {{"--system", "firmware.bin", 1000, true}, {"--wsf", "site.wsf", 70001, false}};
  auto& unit = units.start(net.at(20));
  for (const auto& c : cases) {
    const QByteArray bytes = pattern(c.size);
    const ToolRun r = veltra({"upload", net.at(20), c.flag, file(c.name, bytes)});
    EXPECT_EQ(r.code, 0) << c.name << r.err;
    EXPECT_NE(r.out.find("File successfully transmited."), std::string::npos) << r.out;
    // The same unit takes both uploads in turn, so the newest file is the last in its list, and
    // its system flag tells which kind the unit stored.
    const auto files = unit.files();
    ASSERT_FALSE(files.empty());
    const auto& got = files.back();
    EXPECT_EQ(got.system, c.system);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got.bytes.data()), static_cast<qsizetype>(got.bytes.size())),
              bytes);
    EXPECT_TRUE(got.block_sums_ok && got.whole_sum_ok) << c.name;
  }
}

TEST_F(UploadCommand, OutcomesHaveTheirOwnExitCodes) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  sim::Faults wrong_acks;
  wrong_acks.wrong_ack_every = 1;
  sim::Faults silent_after_announce;
  silent_after_announce.silent_after_announce = true;
  units.start(net.at(21), sim::default_settings(), wrong_acks);
  units.start(net.at(22), sim::default_settings(), silent_after_announce);
  auto& plain_unit = units.start(net.at(23));
  // At 600 bytes this file passes the size check, so the first two cases fail only through their
  // units' faults.
  const std::string ok_file = file("ok.bin", pattern(600));
  const struct {
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {{"upload", net.at(21), "--system", ok_file}, kExitChecksum, "Abort! Retried 3 times, but Checksum Error."},
      {{"upload", net.at(22), "--system", ok_file, "--timeout", "100"},
       kExitNoResponse,
       "Abort! No response from Client."},
      {{"upload", net.at(23), "--system", file("big.bin", pattern(135000))}, kExitBadFile, "135000"},
      {{"upload", net.at(23), "--wsf", dir_.filePath("missing.wsf").toStdString()}, kExitBadFile, "missing.wsf"},
      {{"upload", net.at(23), "--system", ok_file, "--wsf", ok_file}, kExitUsage, "one of"},
  };
  // Each outcome has its own exit code and its message must appear on standard error; the silent
  // unit gets a 100 ms timeout so that the no-response case ends quickly.
  for (const auto& c : cases) {
    const ToolRun r = veltra(c.args);
    EXPECT_EQ(r.code, c.code) << c.text << r.err;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
  EXPECT_TRUE(plain_unit.received().empty());  // a bad file sends nothing
}

// With output captured rather than sent to a terminal, no carriage return may appear, so progress
// is never redrawn in place, and each unit gets one success line.
TEST_F(UploadCommand, FleetUploadsToEveryUnitAndLinesArePlainWhenNotATerminal) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& a = units.start(net.at(24));
  auto& b = units.start(net.at(25));
  const QByteArray bytes = pattern(3000);
  const ToolRun r = veltra({"upload", net.at(24), net.at(25), "--wsf", file("w.wsf", bytes)});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(count_lines(r.out, ": File successfully transmited."), 2u) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  for (const auto* unit : {&a, &b}) {
    ASSERT_EQ(unit->files().size(), 1u);
    EXPECT_EQ(unit->files().front().bytes.size(), 3000u);
  }
  // A single-unit upload still prints progress lines prefixed with the address, here at 25
  // percent.
  const ToolRun single = veltra({"upload", net.at(24), "--wsf", file("w.wsf", bytes)});
  EXPECT_NE(single.out.find(net.at(24) + ": 25%"), std::string::npos) << single.out;
}

}  // namespace
}  // namespace veltra::cli
