/*
 * Tests the path from a list of file paths to a container on disk. listed_files splits the list
 * text into lines, member_name takes each member's name from its path, plan_wsf checks and
 * measures every file, and write_wsf copies the files through a caller's buffer of kBufferBytes
 * into the output, which the tests read back. plan_wsf must run before write_wsf, and the tests
 * pin what happens when a file changes between the two calls or when the output cannot be made.
 */
#include <gtest/gtest.h>

#include <QSaveFile>

#include <vector>

#include "tests/support/test_platform.h"
#include "tests/wsf/results.h"
#include "tests/wsf/wsf_files.h"
#include "wsf/build/wsf_builder.h"

using namespace veltra::wsf;
using namespace veltra::wsf::testing;

// Both separators count on every platform and nothing is trimmed, so a path ending in a separator
// gives an empty name.
TEST(WsfBuilder, MemberNameIsTheTextAfterTheLastSeparator) {
  const std::pair<QString, QString> cases[] = {
      {"C:\\web\\pages\\index.htm", "index.htm"},
      {"/srv/web/logo.gif", "logo.gif"},
      {"C:/mixed\\a/b\\style.css", "style.css"},
      {"D:\\web/sub/page.htm", "page.htm"},
      {"typed.htm", "typed.htm"},
      {"C:\\web\\", ""},
      {"C:\\web\\ spaced name.htm ", " spaced name.htm "},
  };
  for (const auto& [line, name] : cases) EXPECT_EQ(member_name(line), name) << line.toStdString();
}

TEST(WsfBuilder, BlankLinesAreSkippedOthersKeptAsTheyStand) {
  // Only lines of nothing but whitespace are dropped; a line with text keeps its spaces, as " b "
  // shows.
  EXPECT_EQ(listed_files(QStringLiteral("a\n\n  \t\n b \nc\n")), (QStringList{"a", " b ", "c"}));
  EXPECT_TRUE(listed_files(QString()).isEmpty());
  EXPECT_TRUE(listed_files(QStringLiteral("\n \n")).isEmpty());
}

TEST(WsfBuilder, SameNamesAndRepeatedPathsEachGetAnEntry) {
  WsfFiles files;
  // 0x10000 bytes needs the third, high size byte, so a size written with two bytes would show
  // here.
  const QByteArray one = WsfFiles::pattern(100, 1), two = WsfFiles::pattern(0x10000, 2);
  const QString a = files.make("site1/index.htm", one);
  const QString b = files.make("site2/index.htm", two);
  const QString empty = files.make("empty.txt", {});
  QByteArray buffer(static_cast<qsizetype>(kBufferBytes), '\0');
  // a is listed twice and the empty file sits between, yet each line becomes its own member in
  // list order, with nothing merged by name or by path.
  const auto plan = plan_wsf({a, empty, b, a});
  ASSERT_TRUE(plan) << plan.error().toStdString();
  const QString out = files.path("out.wsf");
  const auto written = write_wsf(out, *plan, buffer);
  ASSERT_TRUE(written) << written.error().toStdString();

  const ReadResult read = WsfFiles::readWsf(out);
  ASSERT_TRUE(read) << reason_of(read);
  const std::pair<std::string, QByteArray> expected[] = {
      {"index.htm", one}, {"empty.txt", {}}, {"index.htm", two}, {"index.htm", one}};
  ASSERT_EQ(read->size(), std::size(expected));
  for (std::size_t i = 0; i < read->size(); ++i) {
    EXPECT_EQ((*read)[i].name, expected[i].first);
    EXPECT_EQ(asQt((*read)[i].data), expected[i].second) << i;
  }
}

TEST(WsfBuilder, RefusesFilesThatCannotBeMembers) {
  WsfFiles files;
  const QString good = files.make("good.htm", "x");
  files.make("folder/inside.htm", "x");
  // kBufferBytes is 380004, so this file of 380005 bytes is one over, and plan_wsf is expected to
  // refuse it with both numbers in the message.
  const QString tooLarge = files.make("big.bin", QByteArray(static_cast<qsizetype>(kBufferBytes) + 1, 'b'));
  struct Case {
    const char* what;
    QString line;
    QStringList messageHas;
  };
  std::vector<Case> cases = {
      {"missing file", files.path("missing.htm"), {files.path("missing.htm"), "does not exist"}},
      {"folder", files.path("folder"), {files.path("folder"), "folder"}},
      {"member over the buffer", tooLarge, {"big.bin", "380005", "380004"}},
  };
  // A file whose name ends in a backslash exists only on Linux: on Windows the
  // backslash separates folders.
  if (!veltra::tests::kWindowsBuild)
    cases.push_back({"empty name", files.make("ends-with\\", "x"), {"file 2", "empty"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // good comes first, so the bad line is always the second file, which is what the "file 2" in
    // the empty-name case expects.
    const auto plan = plan_wsf({good, c.line});
    ASSERT_FALSE(plan);
    for (const QString& part : c.messageHas)
      EXPECT_TRUE(plan.error().contains(part)) << plan.error().toStdString() << " lacks " << part.toStdString();
  }
}

TEST(WsfBuilder, FileChangedAfterMeasuringFailsAndLeavesOutputAlone) {
  struct Case {
    const char* what;
    QByteArray now;
  };
  const Case cases[] = {{"grew", QByteArray(11, 'g')}, {"shrank", QByteArray(9, 's')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WsfFiles files;
    const QString first = files.make("first.htm", "first");
    const QString member = files.make("page.htm", QByteArray(10, 'p'));
    const QString out = files.make("out.wsf", "previous build");
    const auto plan = plan_wsf({first, member});
    ASSERT_TRUE(plan);
    // The plan measured page.htm at 10 bytes; rewriting it with 11 or 9 bytes makes that size
    // wrong, and write_wsf must fail and name the file rather than write a header that disagrees
    // with its data.
    files.make("page.htm", c.now);

    QByteArray buffer(static_cast<qsizetype>(kBufferBytes), '\0');
    const auto written = write_wsf(out, *plan, buffer);
    ASSERT_FALSE(written);
    const QString& error = written.error();
    EXPECT_TRUE(error.contains(member) && error.contains("changed")) << error.toStdString();
    // The old output is still whole and no other file is left beside it.
    EXPECT_EQ(WsfFiles::read(out), "previous build");
    EXPECT_EQ(files.entries(), (QStringList{"first.htm", "out.wsf", "page.htm"}));
  }
}

TEST(WsfBuilder, OutputThatCannotBeCreatedIsReported) {
  WsfFiles files;
  const auto plan = plan_wsf({files.make("a.htm", "a")});
  ASSERT_TRUE(plan);
  QByteArray buffer(static_cast<qsizetype>(kBufferBytes), '\0');
  const QString out = files.path("no-such-folder/out.wsf");
  const auto written = write_wsf(out, *plan, buffer);
  ASSERT_FALSE(written);
  const QString& error = written.error();
  EXPECT_TRUE(error.startsWith("Cannot create") && error.contains(out)) << error.toStdString();
  EXPECT_EQ(files.entries(), QStringList{"a.htm"});
}

TEST(WsfBuilder, OutputMayReplaceOneOfItsOwnMembers) {
  // The old bytes are read before the new file takes the name.
  WsfFiles files;
  const QString a = files.make("a.htm", "alpha");
  const QString b = files.make("b.wsf", "beta");
  QByteArray buffer(static_cast<qsizetype>(kBufferBytes), '\0');
  const auto plan = plan_wsf({a, b});
  ASSERT_TRUE(plan);
  // b is a member and also the output; member 2 reading back as "beta" shows that its old bytes
  // were copied before the new file took its name.
  ASSERT_TRUE(write_wsf(b, *plan, buffer));
  const ReadResult read = WsfFiles::readWsf(b);
  ASSERT_TRUE(read) << reason_of(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ(asQt((*read)[1].data), "beta");
}
