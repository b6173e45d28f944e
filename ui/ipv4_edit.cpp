#include "ui/ipv4_edit.h"

#include <QValidator>

#include "link/core/hex.h"

namespace veltra::ui {
namespace {

// Accepts four dot-separated parts of up to three digits, each at most 255;
// parts may be blank while the operator types.
class Ipv4Validator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    const QStringList parts = input.split(QLatin1Char('.'));
    if (parts.size() > 4) return Invalid;
    for (const QString& part : parts) {
      if (part.size() > 3) return Invalid;
      for (QChar c : part)
        if (!c.isDigit()) return Invalid;
      if (!part.isEmpty() && part.toInt() > 255) return Invalid;
    }
    return parts.size() == 4 ? Acceptable : Intermediate;
  }
};

}  // namespace

Ipv4Edit::Ipv4Edit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new Ipv4Validator(this));
  setText(QStringLiteral("0.0.0.0"));
}

link::Ipv4 Ipv4Edit::octets() const {
  link::Ipv4 out{};
  const QStringList parts = text().split(QLatin1Char('.'));
  for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
    bool ok = false;
    const int v = parts[i].toInt(&ok);
    out[static_cast<std::size_t>(i)] = ok && v >= 0 && v <= 255 ? static_cast<std::uint8_t>(v) : 0;
  }
  return out;
}

void Ipv4Edit::setOctets(const link::Ipv4& address) {
  setText(QString::fromStdString(link::format_ipv4(address)));
  update();
}

QString Ipv4Edit::dottedText() const { return QString::fromStdString(link::format_ipv4(octets())); }

}  // namespace veltra::ui
