#include "fleet/input_file.h"

#include <fstream>

namespace veltra::fleet {
namespace {

std::string size_text(std::size_t bytes) {
  return bytes % (std::size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

Result<std::string> read_input(std::istream& in, const std::string& name, const InputKind& kind) {
  std::string out;
  char chunk[64 * 1024];
  // One byte past the bound tells a file of exactly the bound from a longer one.
  while (out.size() <= kind.limit && in.read(chunk, sizeof chunk).gcount() > 0)
    out.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return fail("cannot read " + name);
  if (out.size() > kind.limit)
    return fail(name + ": larger than " + size_text(kind.limit) + ", more than " + kind.name + " holds");
  return out;
}

Result<std::string> read_input_file(const InputPath& path, const InputKind& kind) {
  std::error_code ec;
  // A directory opens like a file on some systems and then reads as nothing.
  if (std::filesystem::is_directory(path.file, ec)) return fail(path.name + ": is a directory, not a file");
  std::ifstream in(path.file, std::ios::binary);
  if (!in) return fail("cannot read " + path.name);
  return read_input(in, path.name, kind);
}

}  // namespace veltra::fleet
