#include <pwd.h>
#include <unistd.h>

#include "fleet/audit/login_name.h"

namespace veltra::fleet {

// The account of the effective user id, whatever USER says (su, sudo, cron).
std::string login_name() {
  const passwd* entry = ::getpwuid(::geteuid());
  if (entry && entry->pw_name && *entry->pw_name) return entry->pw_name;
  return "uid " + std::to_string(::geteuid());
}

}  // namespace veltra::fleet
