// One rule for text, whichever way it comes in: the unit gets the same 8-bit
// bytes as from the settings window, limits count those bytes, and what a
// unit's text cannot hold is refused.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

struct Input {
  const char* how;
  std::vector<std::string> args;  // {FILE} stands for the file written from `file`
  std::string file;
};

ToolRun run_with_file(const Input& in, const QTemporaryDir& dir) {
  const std::string path = dir.filePath("input").toStdString();
  std::ofstream(path, std::ios::binary) << in.file;
  std::vector<std::string> args = in.args;
  for (auto& a : args)
    if (a == "{FILE}") a = path;
  return veltra(args);
}

TEST(TextRule, EveryInputSendsTheUnitTheSameBytes) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(10));
  const std::string host = net.at(10);
  const std::string twelve =
      "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";  // 24 UTF-8 bytes
  const struct {
    Input input;
    std::string hostname;  // the bytes the unit then holds
  } cases[] = {
      {{"set", {"set", host, "HOSTNAME=h\u00e9llo"}, {}}, "h\xE9llo"},
      {{"import JSON", {"import", host, "{FILE}", "--identity"}, R"({"HOSTNAME": "h\u00e9llo"})"}, "h\xE9llo"},
      {{"import JSON, raw UTF-8", {"import", host, "{FILE}", "--identity"}, "{\"HOSTNAME\": \"cr\u00e8me\"}"},
       "cr\xE8me"},
      {{"import CSV", {"import", "--csv", "{FILE}"}, "host,HOSTNAME\n" + host + ",\u00fcber\n"},
       "\xFC"
       "ber"},
      {{"set, twelve accented letters", {"set", host, "HOSTNAME=" + twelve}, {}}, std::string(12, '\xE9')},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const ToolRun r = run_with_file(c.input, dir);
    EXPECT_EQ(r.code, 0) << c.input.how << r.err;
    EXPECT_EQ(unit.settings().hostname, c.hostname) << c.input.how;
  }
}

TEST(TextRule, WhatAUnitsTextCannotHoldIsRefusedNamingTheSetting) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(11));
  const std::string host = net.at(11);
  std::string thirteen;
  for (int i = 0; i < 13; ++i) thirteen += "\u00e9";
  // On the command line a usage error; in a file, a bad file.
  const struct {
    Input input;
    const char* setting;
  } cases[] = {
      {{"euro sign", {"set", host, "HOSTNAME=\u20acuro"}, {}}, "HOSTNAME"},
      {{"tab", {"set", host, "MAIL_NAME=a\tb"}, {}}, "MAIL_NAME"},
      {{"C1 control", {"set", host, "MAIL_SMTP=a\u0085b"}, {}}, "MAIL_SMTP"},
      {{"not UTF-8", {"set", host, "HOSTNAME=\xE9t\xE9"}, {}}, "HOSTNAME"},
      {{"thirteen accented letters", {"set", host, "HOSTNAME=" + thirteen}, {}}, "HOSTNAME"},
      {{"JSON, beyond U+00FF", {"import", host, "{FILE}"}, R"({"MAIL_SMTP": "\u0142\u00f3d\u017a"})"}, "MAIL_SMTP"},
      // A document may give back a control character a unit held, never a 0x00.
      {{"JSON, 0x00", {"import", host, "{FILE}"}, R"({"MAIL_RCPT": "ops\u0000@example.com"})"}, "MAIL_RCPT"},
      {{"CSV, beyond U+00FF", {"import", "--csv", "{FILE}"}, "host,MAIL_NAME\n" + host + ",\u0142\n"}, "MAIL_NAME"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const ToolRun r = run_with_file(c.input, dir);
    EXPECT_EQ(r.code, c.input.args[0] == "set" ? kExitUsage : kExitBadFile) << c.input.how << r.err;
    EXPECT_NE(r.err.find(std::string(c.setting) + ": "), std::string::npos) << c.input.how << r.err;
  }
  EXPECT_TRUE(unit.received().empty());
}

TEST(TextRule, OutputShowsTheUnitsBytesAsTheirCharactersWithControlsEscaped) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  link::UnitSettings s = sim::default_settings();
  s.hostname = "h\xE9\x01\x85\xFF";
  s.mail_name = "tab\there";
  units.start(net.at(12), s);
  const ToolRun text = veltra({"get", net.at(12)});
  EXPECT_NE(text.out.find("HOSTNAME=h\u00e9\\x01\\x85\u00ff\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("MAIL_NAME=tab\\x09here\n"), std::string::npos) << text.out;
  const ToolRun json = veltra({"get", net.at(12), "--json"});
  EXPECT_NE(json.out.find(R"("HOSTNAME":"h)"
                          "\u00e9"
                          R"(\u0001\u0085)"
                          "\u00ff"
                          R"(")"),
            std::string::npos)
      << json.out;
}

}  // namespace
}  // namespace veltra::cli
