// Path joining and cleaning on arbitrary bytes (NUL bytes split the input
// into the parts of a join).
//
// Whatever the input, the cleaned result holds no forward slash, no doubled
// separator, no "." element and no trailing separator, outside its volume
// (C: or a leading UNC prefix \\server\share, kept as written) and apart from
// a bare root that keeps its own separator and the ".\" that keeps a relative
// "C:x" from reading as a drive; cleaning it again changes nothing; parent
// never crashes and gives a clean path too.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using fuzz::check;

// The volume as paths::clean keeps it: "C:" or "\\server\share".
std::size_t volumeLength(std::string_view p) {
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) return 2;
  if (p.size() >= 3 && p[0] == '\\' && p[1] == '\\' && p[2] != '\\') {
    std::size_t i = 2;
    while (i < p.size() && p[i] != '\\') ++i;
    if (i + 1 < p.size() && p[i + 1] != '\\') {
      ++i;
      while (i < p.size() && p[i] != '\\') ++i;
    }
    return i;
  }
  return 0;
}

void checkClean(const std::string& path, const char* what) {
  check(path.find('/') == std::string::npos, what);
  if (path == ".") return;  // the empty path
  const std::size_t vol = volumeLength(path);
  std::string_view rest = std::string_view(path).substr(vol);
  if (rest == "\\") return;  // a bare root
  check(rest.find("\\\\") == std::string_view::npos, "no doubled separator outside the volume");
  check(rest.empty() || rest.back() != '\\', "no trailing separator but a bare root's");
  if (!rest.empty() && rest[0] == '\\') rest.remove_prefix(1);
  // The one "." allowed: in front of a relative first element that would
  // otherwise read as a drive.
  if (vol == 0 && rest.starts_with(".\\") && volumeLength(rest.substr(2)) == 2) rest.remove_prefix(2);
  while (!rest.empty()) {
    const auto cut = rest.find('\\');
    const std::string_view element = rest.substr(0, cut);
    check(element != ".", "no . element");
    check(!element.empty(), "no empty element");
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  check(paths::clean(path) == path, "clean is idempotent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  checkClean(paths::clean(bytes), "clean: no forward slash");
  checkClean(paths::parent(bytes), "parent: no forward slash");

  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || bytes[i] == '\0') {
      parts.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  // join takes an initializer list: the shapes the product uses, two to five parts.
  const auto at = [&](std::size_t k) { return k < parts.size() ? parts[k] : std::string_view(); };
  checkClean(paths::join({at(0), at(1)}), "join of two: no forward slash");
  checkClean(paths::join({at(0), at(1), at(2)}), "join of three: no forward slash");
  checkClean(paths::join({at(0), at(1), at(2), at(3), at(4)}), "join of five: no forward slash");
  return 0;
}
