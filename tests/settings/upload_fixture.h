#pragma once
// The settings dialog with its file dialogs answered by the test, and the
// files it uploads written into a folder of the test's own.
#include <QFile>
#include <QTemporaryDir>

#include "link/core/block_transfer.h"
#include "tests/settings/dialog_fixture.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace settings_test {

// Deterministic file contents that differ from block to block.
inline Bytes patternBytes(std::size_t size, unsigned seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + seed * 13 + i / 256) | 1);
  return b;
}

// Writes bytes to path, replacing what was there.
inline void writeBytes(const QString& path, const Bytes& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// The block packets a unit has received, repeats included: what an upload
// sent, seen from the unit.
inline std::size_t blockPacketsReceived(const veltra::sim::SimUnit& unit) {
  std::size_t n = 0;
  for (const auto& d : unit.received())
    if (veltra::link::starts_with_tag(d.bytes, veltra::link::kSystemBlockTag) ||
        veltra::link::starts_with_tag(d.bytes, veltra::link::kWebBlockTag))
      ++n;
  return n;
}

class UploadDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    veltra::ui::testing::presetFileDialogs(true);
  }
  void TearDown() override {
    veltra::ui::testing::presetFileDialogs(false);
    DialogTest::TearDown();
  }

  QString writeFile(const QString& name, const Bytes& bytes) {
    const QString path = dir.filePath(name);
    writeBytes(path, bytes);
    return path;
  }

  // "Open File" of the group, answered with path.
  void choose(const char* openButton, const QString& path) {
    veltra::ui::testing::presetNextFileAnswer({path});
    control<QPushButton>(*dialog, openButton)->click();
  }

  QStringList boxTexts() {
    QStringList out;
    for (const auto& b : veltra::ui::testing::takeShownBoxes()) out << b.text;
    return out;
  }

  QTemporaryDir dir;
};

}  // namespace settings_test
