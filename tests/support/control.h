#pragma once
// Finds a control of a window by its name; fails the test when it is missing.
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace veltra_test {

template <class W>
W* control(QWidget& window, const char* name) {
  W* w = window.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

}  // namespace veltra_test
