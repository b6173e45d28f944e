#include "fleet/input/input_file.h"

#include <cerrno>
#include <fstream>
#include <string_view>
#include <system_error>

namespace veltra::fleet {
namespace {

std::string size_text(std::size_t bytes) {
  return bytes % (std::size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

// What the system said when a stream could not be opened or read; the
// standard streams keep errno, and where it says nothing, what can be seen.
std::string reason(int code, const std::filesystem::path* file = nullptr) {
  if (code != 0) return std::generic_category().message(code);
  std::error_code ec;
  if (file && !std::filesystem::exists(*file, ec)) return "no such file";
  return "the system gave no reason";
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Result<std::string> read_input(std::istream& in, const std::string& name, const InputKind& kind) {
  std::string out;
  char chunk[64 * 1024];
  errno = 0;
  // One byte past the bound tells a file of exactly the bound from a longer one.
  while (out.size() <= kind.limit && in.read(chunk, sizeof chunk).gcount() > 0)
    out.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return fail("cannot read " + name + ": " + reason(errno));
  if (out.size() > kind.limit)
    return fail(name + ": larger than " + size_text(kind.limit) + ", more than " + kind.name + " holds");
  if (kind.text && std::string_view(out).substr(0, kByteOrderMark.size()) == kByteOrderMark)
    out.erase(0, kByteOrderMark.size());
  return out;
}

Result<std::string> read_input_file(const InputPath& path, const InputKind& kind) {
  std::error_code ec;
  // A directory opens like a file on some systems and then reads as nothing.
  if (std::filesystem::is_directory(path.file, ec)) return fail(path.name + ": is a directory, not a file");
  errno = 0;
  std::ifstream in(path.file, std::ios::binary);
  if (!in) return fail("cannot read " + path.name + ": " + reason(errno, &path.file));
  return read_input(in, path.name, kind);
}

}  // namespace veltra::fleet
