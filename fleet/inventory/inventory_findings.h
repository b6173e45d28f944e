#pragma once
// What an inventory shows to be wrong: units that cannot all work as set up.
#include <QJsonObject>
#include <QString>
#include <vector>

#include "fleet/inventory/inventory.h"

namespace veltra::fleet {

struct Finding {
  enum class Kind {
    SharedMac,             // two addresses answer with one MAC
    SharedStaticIp,        // one STATIC_IP configured on two units
    StaticIpInUse,         // a unit's STATIC_IP is the address another unit answers from
    AddressOutsideSubnet,  // answers from neither its STATIC_IP (DHCP off) nor its GATEWAY's subnet
  };
  Kind kind;
  QString text;      // one line for a person
  QStringList keys;  // the units it is about
  QJsonObject json;  // "finding" (the kind's name) and the facts
};

// The findings over the units that answered, in the order above.
std::vector<Finding> find_problems(const std::vector<InventoryUnit>& units);

const char* finding_name(Finding::Kind kind);

}  // namespace veltra::fleet
