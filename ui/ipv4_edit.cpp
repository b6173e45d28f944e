/*
 * Gives the address field a validator that accepts typing only while the text can still become
 * four octets. Reading the field turns it into four bytes, with blank or unreadable parts as 0.
 */
#include "ui/ipv4_edit.h"

#include <QValidator>
#include <algorithm>

#include "link/core/hex.h"

namespace veltra::ui {
namespace {

// Up to three digits 0-9 worth at most 255; blank while the operator types.
bool isOctetOrBlank(const QString& part) {
  // Leading zeros are allowed: "007" passes as 7.
  return part.size() <= 3 &&
         std::all_of(part.begin(), part.end(),
                     [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }) &&
         (part.isEmpty() || part.toInt() <= 255);
}

// Accepts four dot-separated parts of up to three digits, each at most 255;
// parts may be blank while the operator types.
class Ipv4Validator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    const QStringList parts = input.split(QLatin1Char('.'));
    // "1.2.3.4.5" is refused at once, so typing a fifth dot does nothing.
    if (parts.size() > 4) return Invalid;
    if (!std::all_of(parts.begin(), parts.end(), isOctetOrBlank)) return Invalid;
    // "192.168." gives three parts and is Intermediate: it may still be typed, but it is not yet
    // acceptable.
    return parts.size() == 4 ? Acceptable : Intermediate;
  }
};

}  // namespace

Ipv4Edit::Ipv4Edit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new Ipv4Validator(this));
  setText(QStringLiteral("0.0.0.0"));
}

link::Ipv4 Ipv4Edit::octets() const {
  // Value-initialised, so missing parts stay 0: "10..3" gives parts "10", "" and "3", which become
  // 10, 0, 3, 0.
  link::Ipv4 out{};
  const QStringList parts = text().split(QLatin1Char('.'));
  for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
    bool ok = false;
    // An empty part fails toInt and becomes 0; parts past the fourth are ignored.
    const int v = parts[i].toInt(&ok);
    out[static_cast<std::size_t>(i)] = ok && v >= 0 && v <= 255 ? static_cast<std::uint8_t>(v) : 0;
  }
  return out;
}

bool Ipv4Edit::isComplete() const {
  const QStringList parts = text().split(QLatin1Char('.'));
  // Unlike the validator, this rejects a blank part: "1.2..4" is not complete.
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(),
                                          [](const QString& part) { return !part.isEmpty() && isOctetOrBlank(part); });
}

void Ipv4Edit::setOctets(const link::Ipv4& address) {
  setText(QString::fromStdString(link::format_ipv4(address)));
  update();
}

// Goes through octets(), so leading zeros and blanks are settled first: "010.1..4" becomes 10, 1,
// 0, 4 before format_ipv4 renders it.
QString Ipv4Edit::dottedText() const { return QString::fromStdString(link::format_ipv4(octets())); }

}  // namespace veltra::ui
