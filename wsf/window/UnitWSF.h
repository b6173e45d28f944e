#pragma once
// The web server file builder. Created hidden at start-up, shown modally.
#include <QDialog>

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);
};
