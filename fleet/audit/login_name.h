#pragma once
// Who runs the program, as the system knows the account, for the audit log.
#include <string>

namespace veltra::fleet {

// The account's name; empty when the system does not say.
std::string login_name();

}  // namespace veltra::fleet
