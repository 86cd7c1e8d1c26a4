#include "platform/kept_files.h"

#include "platform/install_names.h"
#include "platform/text.h"

namespace kept {

namespace {

// Whether name is one of numbered(file + suffix)'s names, taking the base in
// its two pieces as the list of names gives it.
bool isNumbered(std::string_view name, std::string_view file, std::string_view suffix) {
  if (!text::equalsAsciiCase(name.substr(0, file.size()), file) ||
      !text::equalsAsciiCase(name.substr(file.size(), suffix.size()), suffix))
    return false;
  name.remove_prefix(file.size() + suffix.size());
  if (name.empty()) return true;
  if (name[0] != '.' || name.size() < 2 || name.size() > 5 || name[1] == '0') return false;
  unsigned n = 0;
  for (const char c : name.substr(1)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n >= 2 && n <= numberedLimit;
}

}  // namespace

std::string numbered(std::string_view base, unsigned n) {
  std::string name(base);
  if (n < 2) return name;
  // ".<n>" in decimal, written from its end.
  char digits[12];
  char* at = digits + sizeof digits;
  for (; n != 0; n /= 10) *--at = static_cast<char>('0' + n % 10);
  *--at = '.';
  return name.append(at, digits + sizeof digits);
}

std::string keptStateName(unsigned n) {
  std::string base(names::stateFile);
  base += names::keptSuffix;
  return numbered(base, n);
}

bool isKeptStateName(std::string_view name) { return isNumbered(name, names::stateFile, names::keptSuffix); }

bool isLeftName(std::string_view name) {
  // Each base in its two pieces: the file's name and the suffix it is given.
  const std::string_view bases[][2] = {{names::stateFile, names::keptSuffix},
                                       {names::stateFile, names::saveSuffix},
                                       {names::app, names::saveSuffix},
                                       {names::uninstaller, names::saveSuffix}};
  for (const auto& base : bases)
    if (isNumbered(name, base[0], base[1])) return true;
  return false;
}

}  // namespace kept
