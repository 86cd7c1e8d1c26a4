#include "platform/kept_files.h"

#include "platform/text.h"

namespace kept {

namespace {
constexpr std::string_view keptBase = "state.json.bad";
}  // namespace

std::string keptStateName(unsigned n) {
  std::string name(keptBase);
  if (n >= 2) name += "." + std::to_string(n);
  return name;
}

bool isKeptStateName(std::string_view name) {
  if (!text::equalsLowerAscii(name.substr(0, keptBase.size()), keptBase)) return false;
  name.remove_prefix(keptBase.size());
  if (name.empty()) return true;
  if (name[0] != '.' || name.size() < 2 || name.size() > 5 || name[1] == '0') return false;
  unsigned n = 0;
  for (const char c : name.substr(1)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n >= 2 && n <= keptStateLimit;
}

}  // namespace kept
