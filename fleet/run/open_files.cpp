#include "fleet/run/open_files.h"

#include <string>

namespace veltra::fleet {
namespace {

// Each unit being served holds a socket, and looking its name up may hold
// another for a moment; the rest is for the standard streams, Qt and the
// system libraries.
constexpr std::size_t kFilesPerUnit = 2;
constexpr std::size_t kFilesBesideUnits = 64;

std::string units_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " unit" : " units"); }

}  // namespace

std::size_t units_at_once(std::size_t wanted, const std::function<void(const std::string&)>& notice) {
  const std::size_t needed = wanted * kFilesPerUnit + kFilesBesideUnits;
  const std::size_t limit = raise_open_files_limit(needed);
  if (limit >= needed) return wanted;
  const std::size_t fit = limit >= kFilesBesideUnits + kFilesPerUnit ? (limit - kFilesBesideUnits) / kFilesPerUnit : 1;
  if (notice)
    notice("the open-files limit (" + std::to_string(limit) + ") allows " + units_text(fit) + " at once, not " +
           std::to_string(wanted) + "; serving " + std::to_string(fit) + " at a time");
  return fit;
}

}  // namespace veltra::fleet
