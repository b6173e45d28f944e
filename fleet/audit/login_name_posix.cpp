#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fleet/audit/login_name.h"

namespace veltra::fleet {

// The account of the effective user id, whatever USER says (su, sudo, cron).
// getpwuid keeps its entry in one buffer for the whole process, and audit
// logs open on worker threads (the fleet window's runs): getpwuid_r fills a
// buffer of ours, grown while the entry does not fit.
std::string login_name() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  for (std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : 1024; size <= (1u << 20); size *= 2) {
    std::vector<char> buffer(size);
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) continue;
    if (error == 0 && found && found->pw_name && *found->pw_name) return found->pw_name;
    break;
  }
  return "uid " + std::to_string(::geteuid());
}

}  // namespace veltra::fleet
