// Settings documents read on their own: what an export and a bare object
// give, every refusal naming the file and what is wrong, and files that are
// no document at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "fleet/input/settings_document.h"
#include "link/core/hex.h"
#include "tests/fleet/scratch_file.h"

namespace veltra::fleet {
namespace {

using link::Code;

// Gives each change the text a unit would show for it: the change is applied alone to a
// default-constructed UnitSettings and read back with value_text, so NTP true is compared as "on"
// rather than as JSON. Applying one change per fresh object keeps values from depending on each
// other; a Code given twice would keep only the last text, since the map entry is overwritten.
std::map<Code, std::string> values_of(const Changes& changes) {
  std::map<Code, std::string> out;
  for (const Change& c : changes) {
    link::UnitSettings unit;
    apply_changes(unit, {c});
    out[c.info.code] = value_text(unit, c.info.code);
  }
  return out;
}

TEST(SettingsDocument, ReadsTheChangesAndTheUnitItCameFrom) {
  const struct {
    const char* what;
    std::string json;
    std::map<Code, std::string> changes;
    const char* source;  // the MAC, or "" for none
    // Settings the document names but that no unit can hold, expected in this order in
    // unfit_identity rather than among the changes.
    std::vector<Code> unfit;
  } cases[] = {
      {"an export",
       R"({"format": "veltra-settings", "version": 1, "host": "10.0.0.1", "mac": "00-1A-2B-3C-4D-5E",
           "settings": {"NTP": true, "HOSTNAME": "hall-1", "DYNAMIC_IP": "10.0.0.9", "MAIL_NAME": "a\u0001\u00ff"}})",
       {{Code::NTP, "on"}, {Code::HOSTNAME, "hall-1"}, {Code::MAIL_NAME, "a\x01\xFF"}},
       "00-1A-2B-3C-4D-5E",
       {}},
      {"a bare object: keys in any case, the MAC among them is its source",
       R"({"ntp": false, "MAC": "02:00:00:00:00:01"})",
       {{Code::NTP, "off"}, {Code::MAC, "02-00-00-00-00-01"}},
       "02-00-00-00-00-01",
       {}},
      {"its \"mac\" over the MAC among its settings",
       R"({"mac": "02-00-00-00-00-02", "settings": {"MAC": "02-00-00-00-00-03"}})",
       {{Code::MAC, "02-00-00-00-00-03"}},
       "02-00-00-00-00-02",
       {}},
      {"a byte-order mark before it", "\xEF\xBB\xBF{\"NTP\": true}", {{Code::NTP, "on"}}, "", {}},
      {"an identity that no unit holds is kept aside",
       R"({"HOSTNAME": "\u0100", "NTP": true})",
       {{Code::NTP, "on"}},
       "",
       {Code::HOSTNAME}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second argument is only the name refusals quote, so every message here starts with
    // "doc.json: ".
    const auto document = document_from_text(c.json, "doc.json");
    // The result converts to false on a refusal, and error().text then carries the message,
    // printed here so a failing case shows why.
    ASSERT_TRUE(document) << document.error().text;
    EXPECT_EQ(values_of(document->changes), c.changes);
    // An absent source MAC is compared as "", and a present one through format_mac, which writes
    // dashes and capitals whatever spelling the document used (the colon form in the bare-object
    // case reads back as "02-00-00-00-00-01").
    EXPECT_EQ(document->source_mac ? link::format_mac(*document->source_mac) : "", c.source);
    ASSERT_EQ(document->unfit_identity.size(), c.unfit.size());
    for (std::size_t i = 0; i < c.unfit.size(); ++i) {
      EXPECT_EQ(document->unfit_identity[i].setting, c.unfit[i]);
      // rfind with position 0 can only match at the start, so this checks that the unit-specific
      // refusal begins with the file name.
      EXPECT_EQ(document->unfit_identity[i].refusal.text.rfind("doc.json: ", 0), 0u);
    }
  }
}

// Each expected text need only appear somewhere in the refusal, so several cases give just its
// start and leave the JSON reader's detail after it open. Cases built with an explicit length keep
// their zero bytes: the 15-byte text after the object is the 13-byte object, a 0x00 and an x. The
// control-character byte numbers count from one: in {"MAIL_NAME": "a\x01"} the U+0001 is the 17th
// byte.
TEST(SettingsDocument, EveryRefusalNamesTheFileAndTheFault) {
  const struct {
    const char* what;
    std::string json;
    const char* said;
  } cases[] = {
      {"nothing", "", "doc.json: not JSON (illegal value at byte 0)"},
      {"cut short", R"({"NTP": tr)", "doc.json: not JSON ("},
      {"saved as UTF-16", std::string("\xFF\xFE{\0}\0", 6), "doc.json: not JSON (illegal value"},
      {"text after the object", std::string("{\"NTP\": true}\0x", 15), "doc.json: not JSON (garbage at the end"},
      {"nested past any document", std::string(5000, '['), "doc.json: not JSON (too deeply nested"},
      {"an array", R"([{"NTP": true}])", "doc.json: expected a JSON object"},
      {"a key twice", R"({"MAIL_SMTP": "a", "MAIL_SMTP": "b"})", "doc.json: MAIL_SMTP is given twice"},
      {"a key twice in two cases", R"({"MAIL_SMTP": "a", "mail_smtp": "b"})", "doc.json: MAIL_SMTP is given twice"},
      {"a key twice, once escaped", R"({"NTP": true, "\u004eTP": false})", "doc.json: NTP is given twice"},
      {"a member that is no setting twice", R"({"settings": {}, "settings": {"NTP": true}})",
       "doc.json: \"settings\" is given twice"},
      {"a raw control character", "{\"MAIL_NAME\": \"a\x01\"}",
       "doc.json: not JSON: the control character U+0001 at byte 17 stands unescaped"},
      {"a raw 0x00", std::string("{\"MAIL_NAME\": \"a\0\"}", 19), "the control character U+0000 at byte 17"},
      {"another format", R"({"format": "other-tool"})", "doc.json: \"format\" is not \"veltra-settings\""},
      {"another version", R"({"version": 2})", "doc.json: \"version\" is not 1"},
      {"a version as text", R"({"version": "1"})", "doc.json: \"version\" is not 1"},
      {"settings that are not an object", R"({"settings": ["NTP"]})", "doc.json: \"settings\" is not an object"},
      {"a mac that is not a string", R"({"mac": 1, "settings": {}})", "doc.json: \"mac\" is not a string"},
      {"a mac that is no MAC", R"({"mac": "00-1A", "settings": {}})", "doc.json: \"mac\": MAC: expected a MAC address"},
      {"in a bare object, mac is the MAC setting", R"({"mac": 1})",
       "doc.json: MAC: expected a string, not the number 1"},
      {"an unknown setting", R"({"HOSTNAM": "a"})", "doc.json: unknown setting 'HOSTNAM'"},
      {"a flag as a number", R"({"DHCP": 1})", "doc.json: DHCP: expected true or false, not the number 1"},
      {"a flag as a string of an escape sequence", R"({"DHCP": "\u001b[2J"})",
       "doc.json: DHCP: expected true or false, not the string \"\\x1B[2J\""},
      {"an unknown setting with a control character", R"({"NTP\u0007": true})", "doc.json: unknown setting 'NTP\\x07'"},
      {"a member that is no setting twice, with a control character", R"({"\u0085": 1, "\u0085": 2})",
       "doc.json: \"\\x85\" is given twice"},
      {"a text as a number", R"({"MAIL_SMTP": 5})", "doc.json: MAIL_SMTP: expected a string, not the number 5"},
      {"a text no unit holds", R"({"MAIL_SMTP": "123456789012345678901234"})",
       "doc.json: MAIL_SMTP: at most 21 characters, as many as a unit holds"},
      {"a lone surrogate", R"({"MAIL_NAME": "a\udc00"})", "doc.json: MAIL_NAME: holds a lone surrogate, U+DC00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto document = document_from_text(c.json, "doc.json");
    // Every case here must be refused; a document returned instead stops the case before error()
    // is read.
    ASSERT_FALSE(document);
    EXPECT_NE(document.error().text.find(c.said), std::string::npos) << document.error().text;
  }
}

// The file reader takes the same road after its bound: a file past it, a
// folder or a missing file is refused by name before any JSON is read.
TEST(SettingsDocument, AFileIsReadWithinItsBound) {
  QTemporaryDir dir;
  // The object is 13 bytes, so padding with limit minus 13 spaces makes the file exactly as long
  // as the bound allows, and over.json, one space longer, is the smallest file past it.
  const QByteArray at_bound = "{\"NTP\": true}" + QByteArray(static_cast<qsizetype>(kSettingsDocument.limit) - 13, ' ');
  const std::string whole = scratch_file(dir, "whole.json", at_bound);
  const std::string over = scratch_file(dir, "over.json", at_bound + ' ');
  const std::string folder = dir.filePath(QStringLiteral("folder")).toStdString();
  // A real directory is made so the reader meets a folder at that path rather than a missing file.
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));

  // The reader takes a path and a display name; refusals quote the name, not the temporary
  // folder's full path.
  const auto read = document_from_file({whole, "whole.json"});
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(values_of(read->changes), (std::map<Code, std::string>{{Code::NTP, "on"}}));
  const struct {
    std::string file;
    const char* name;
    const char* said;  // the start of the refusal; the system's reason may follow
  } refused[] = {
      {over, "over.json", "over.json: larger than 1 MiB, more than a settings document holds"},
      {folder, "folder", "folder: is a directory, not a file"},
      {dir.filePath(QStringLiteral("none.json")).toStdString(), "none.json", "cannot read none.json: "},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto document = document_from_file({c.file, c.name});
    ASSERT_FALSE(document);
    // The refusal must begin with the expected text; anything after it, such as the system's
    // reason for a missing file, is left open.
    EXPECT_EQ(document.error().text.rfind(c.said, 0), 0u) << document.error().text;
  }
}

}  // namespace
}  // namespace veltra::fleet
