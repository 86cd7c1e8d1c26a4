#include "platform/kept_files.h"

#include "platform/install_names.h"
#include "platform/text.h"

namespace kept {

std::string keptStateName(unsigned n) {
  std::string name(names::stateFile);
  name += names::keptSuffix;
  if (n >= 2) name += "." + std::to_string(n);
  return name;
}

bool isKeptStateName(std::string_view name) {
  // The base in its two pieces, as the list of names gives it.
  const std::string_view state = names::stateFile, suffix = names::keptSuffix;
  if (!text::equalsAsciiCase(name.substr(0, state.size()), state) ||
      !text::equalsAsciiCase(name.substr(state.size(), suffix.size()), suffix))
    return false;
  name.remove_prefix(state.size() + suffix.size());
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
