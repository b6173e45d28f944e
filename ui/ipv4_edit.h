#pragma once
// An IPv4 address field: four values 0 to 255 shown as dotted text. A part
// left blank counts as 0, so an address that goes to a unit is checked for
// completeness first.
#include <QLineEdit>

#include "link/core/bytes.h"

namespace veltra::ui {

class Ipv4Edit : public QLineEdit {
  Q_OBJECT
 public:
  explicit Ipv4Edit(QWidget* parent = nullptr);

  link::Ipv4 octets() const;
  // True when the field holds four numbers 0 to 255, none left blank.
  bool isComplete() const;
  void setOctets(const link::Ipv4& address);
  // The four values in dotted decimal, blanks as 0.
  QString dottedText() const;
};

}  // namespace veltra::ui
