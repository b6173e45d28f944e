/*
 * A validator that refuses any operator edit longer than a set number of characters, installed on
 * a line edit.
 */
#include "ui/typing_limit.h"

#include <QLineEdit>

namespace veltra::ui {

TypingLimit::TypingLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}

QValidator::State TypingLimit::validate(QString& input, int&) const {
  return input.size() <= limit_ ? Acceptable : Invalid;
}

TypingLimit* limitTyping(QLineEdit* edit, int limit) {
  // The edit becomes the validator's Qt parent, so the validator is deleted together with the
  // edit.
  auto* v = new TypingLimit(limit, edit);
  edit->setValidator(v);
  return v;
}

}  // namespace veltra::ui
