// wsf build, list and extract on real files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

#include "cli/member_file.h"
#include "cli_harness.h"
#include "link/core/log_text.h"
#include "tests/support/test_platform.h"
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

  const ToolRun built = veltra({"wsf", "build", "-o", spath("web.wsf"), spath("site/index.htm"),
                                spath("site/img/logo.gif"), spath("site/empty.txt")});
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

QByteArray container_of(const std::vector<wsf::Member>& members) {
  const auto built = wsf::write_container(members);
  if (!built) {
    ADD_FAILURE() << built.error().reason;
    return {};
  }
  return QByteArray(reinterpret_cast<const char*>(built->data()), static_cast<qsizetype>(built->size()));
}

wsf::Member member(const std::string& name, std::string_view data) {
  return {name, wsf::Bytes(data.begin(), data.end())};
}

// A harmless first member, then one of the given name.
QByteArray container_with(const std::string& name) {
  return container_of({member("ok.txt", "ok"), member(name, "no")});
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a directory, as bytes.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST_F(WsfCommand, ExtractRefusesNamesThatLeaveTheDirectory) {
  const std::vector<std::string> names = {"../escape.txt", "..",         ".",      "sub/file",
                                          "/etc/passwd",   "..\\up.txt", "C:evil", "line\nbreak"};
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

// A link in DIR under a member's name, pointing outside DIR: to a file that
// exists, or to one that does not yet.
// wine makes no symbolic links (Windows itself only with developer mode).
constexpr const char* kNoLinksHere = "no symbolic links to test with under wine";

TEST_F(WsfCommand, ExtractNeverWritesThroughALink) {
  if (veltra::tests::kWindowsBuild) GTEST_SKIP() << kNoLinksHere;
  write_file(path("site.wsf"), container_of({member("index.htm", "member"), member("logo.gif", "gif")}));
  for (const bool target_exists : {true, false}) {
    SCOPED_TRACE(target_exists ? "link to an existing file" : "dangling link");
    fs::remove_all(spath("out"));
    fs::remove_all(spath("outside"));
    fs::create_directories(spath("out"));
    fs::create_directories(spath("outside"));
    const fs::path victim = spath("outside/victim.txt");
    if (target_exists) std::ofstream(victim) << "precious";
    fs::create_symlink(victim, spath("out/index.htm"));

    const ToolRun kept = veltra({"wsf", "extract", spath("site.wsf"), spath("out")});
    EXPECT_EQ(kept.code, kExitFailed);
    EXPECT_NE(kept.err.find("index.htm"), std::string::npos) << kept.err;
    EXPECT_TRUE(fs::is_symlink(spath("out/index.htm")));
    EXPECT_FALSE(fs::exists(spath("out/logo.gif")));  // refused before anything is written

    const ToolRun forced = veltra({"wsf", "extract", spath("site.wsf"), spath("out"), "--force"});
    EXPECT_EQ(forced.code, 0) << forced.err;
    // The link itself is replaced by a plain file; what it pointed at is untouched.
    EXPECT_FALSE(fs::is_symlink(spath("out/index.htm")));
    EXPECT_EQ(read_bytes(spath("out/index.htm")), "member");
    if (target_exists) {
      EXPECT_EQ(read_bytes(victim), "precious");
    }
    EXPECT_EQ(names_in(spath("outside")).size(), target_exists ? 1u : 0u);                // nothing created there
    EXPECT_EQ(names_in(spath("out")), (std::set<std::string>{"index.htm", "logo.gif"}));  // no file left aside
  }
}

TEST_F(WsfCommand, ExtractRefusesToReplaceWhatIsNotAFile) {
  write_file(path("site.wsf"), container_of({member("a.htm", "a"), member("pages", "b")}));
  fs::create_directories(spath("out/pages"));
  std::ofstream(spath("out/pages/keep.htm")) << "kept";
  const ToolRun r = veltra({"wsf", "extract", spath("site.wsf"), spath("out"), "--force"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_NE(r.err.find("pages"), std::string::npos) << r.err;
  EXPECT_EQ(read_bytes(spath("out/pages/keep.htm")), "kept");
  EXPECT_FALSE(fs::exists(spath("out/a.htm")));
}

// Names are bytes: two names that differ in one byte that is no valid UTF-8
// are two files, and the name checked is the name written.
TEST_F(WsfCommand, ExtractWritesMemberNamesAsTheirBytes) {
  const std::string e_acute = "\xE9.htm", e_grave = "\xE8.htm";
  write_file(path("latin.wsf"), container_of({member(e_acute, "acute"), member(e_grave, "grave")}));
  const ToolRun r = veltra({"wsf", "extract", spath("latin.wsf"), spath("out")});
  ASSERT_EQ(r.code, 0) << r.err;
  // Windows names files in UTF-16: there the bytes are read as ANSI code page
  // text, and the names come back as UTF-8.
  const std::set<std::string> written = veltra::tests::kWindowsBuild
                                            ? std::set<std::string>{"\xC3\xA9.htm", "\xC3\xA8.htm"}
                                            : std::set<std::string>{e_acute, e_grave};
  EXPECT_EQ(names_in(spath("out")), written);
  EXPECT_EQ(read_bytes(fs::path(spath("out")) / e_acute), "acute");
  EXPECT_EQ(read_bytes(fs::path(spath("out")) / e_grave), "grave");

  // Each existing byte name blocks only itself.
  fs::remove(fs::path(spath("out")) / e_grave);
  EXPECT_EQ(veltra({"wsf", "extract", spath("latin.wsf"), spath("out")}).code, kExitFailed);
  EXPECT_FALSE(fs::exists(fs::path(spath("out")) / e_grave));
  write_file(path("grave.wsf"), container_of({member(e_grave, "grave")}));
  EXPECT_EQ(veltra({"wsf", "extract", spath("grave.wsf"), spath("out")}).code, 0);

  write_file(path("twice.wsf"), container_of({member(e_acute, "first"), member(e_acute, "second")}));
  const ToolRun twice = veltra({"wsf", "extract", spath("twice.wsf"), spath("twice")});
  EXPECT_EQ(twice.code, kExitFailed);
  EXPECT_NE(twice.err.find("two members"), std::string::npos) << twice.err;
  EXPECT_FALSE(fs::exists(spath("twice")));
}

// The write itself, for what appears under a member's name after the check:
// a link is refused or replaced, never followed; a folder is never replaced.
TEST(MemberFile, AWriteNeverFollowsWhatAppearedAfterTheCheck) {
  if (veltra::tests::kWindowsBuild) GTEST_SKIP() << kNoLinksHere;
  QTemporaryDir temp;
  const fs::path out = fs::path(temp.path().toStdString()) / "out";
  const fs::path victim = fs::path(temp.path().toStdString()) / "victim.txt";
  fs::create_directories(out / "sub");
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, out / "page.htm");
  const std::string_view data = "new";
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());

  const auto kept = write_member_file(out.string(), "page.htm", bytes, false);
  ASSERT_FALSE(kept);
  EXPECT_NE(kept.error().find("exists"), std::string::npos) << kept.error();
  EXPECT_TRUE(fs::is_symlink(out / "page.htm"));

  const auto replaced = write_member_file(out.string(), "page.htm", bytes, true);
  EXPECT_TRUE(replaced) << replaced.error();
  EXPECT_FALSE(fs::is_symlink(out / "page.htm"));
  EXPECT_EQ(read_bytes(out / "page.htm"), "new");
  EXPECT_EQ(read_bytes(victim), "precious");

  EXPECT_FALSE(write_member_file(out.string(), "sub", bytes, true));
  EXPECT_TRUE(fs::is_directory(out / "sub"));
  EXPECT_EQ(names_in(out), (std::set<std::string>{"page.htm", "sub"}));  // nothing left aside
}

// On Windows a name is code page text, told apart from others without case.
TEST(MemberFile, ANameIsItsBytesAsTheyAre) {
  const auto key = member_file_key("\xE9\xFF.htm");
  ASSERT_TRUE(key) << key.error();
  if (veltra::tests::kWindowsBuild) {
    EXPECT_EQ(*key, *member_file_key("\xC9\xFF.HTM"));
  } else {
    EXPECT_EQ(*key, "\xE9\xFF.htm");
  }
  using namespace std::string_literals;
  for (const std::string& name : {""s, "."s, ".."s, "a/b"s, "a\0b"s})
    EXPECT_FALSE(member_file_key(name)) << link::escape_control_bytes(name);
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
