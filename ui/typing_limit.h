#pragma once
// Limits how many characters the operator may type into an edit, without
// cutting text that the program itself puts there (QLineEdit::maxLength would
// cut it). A unit's reply may hold one character more than may be typed.
#include <QValidator>

class QLineEdit;

namespace veltra::ui {

class TypingLimit : public QValidator {
  Q_OBJECT
 public:
  TypingLimit(int limit, QObject* parent);
  int limit() const { return limit_; }
  State validate(QString& input, int& pos) const override;

 private:
  int limit_;
};

// Installs the limit on the edit; returns it for tests to read.
TypingLimit* limitTyping(QLineEdit* edit, int limit);

}  // namespace veltra::ui
