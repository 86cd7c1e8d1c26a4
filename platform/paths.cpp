#include "platform/paths.h"

#include <vector>

namespace paths {

bool hasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

// Length of the volume name at the start of p: "C:" or "\\server\share".
std::size_t volumeLength(std::string_view p) {
  if (hasDrive(p)) return 2;
  if (p.size() >= 3 && isSep(p[0]) && isSep(p[1]) && !isSep(p[2])) {
    std::size_t i = 2;
    while (i < p.size() && !isSep(p[i])) ++i;  // server
    if (i < p.size()) {
      ++i;
      std::size_t share = i;
      while (i < p.size() && !isSep(p[i])) ++i;
      if (i == share) --i;  // "\\server\" with no share: the separator belongs to the rest
    }
    return i;
  }
  return 0;
}

}  // namespace

std::string clean(std::string_view path) {
  const std::size_t vol = volumeLength(path);
  std::string out;
  for (std::size_t i = 0; i < vol; ++i) out += path[i] == '/' ? '\\' : path[i];
  const std::string_view rest = path.substr(vol);
  const bool rooted = !rest.empty() && isSep(rest[0]);

  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSep(rest[i])) ++i;
    const std::size_t start = i;
    while (i < rest.size() && !isSep(rest[i])) ++i;
    const std::string_view part = rest.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!rooted) parts.push_back(part);  // nothing above a root
      continue;
    }
    parts.push_back(part);
  }

  if (rooted) out += '\\';
  // "a\..\C:x" must not become the drive path "C:x": a relative result whose
  // first element would read as a drive keeps ".\" in front of it.
  if (vol == 0 && !rooted && !parts.empty() && volumeLength(parts.front()) == 2) out += ".\\";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '\\';
    out.append(parts[k]);
  }
  if (out.empty()) out = ".";
  return out;
}

std::string join(std::initializer_list<std::string_view> parts) {
  std::string joined;
  bool first = true;
  for (const auto part : parts) {
    if (!first) joined += '\\';
    joined.append(part);
    first = false;
  }
  return clean(joined);
}

std::string parent(std::string_view path) {
  const std::string cleaned = clean(path);
  const std::size_t vol = volumeLength(cleaned);
  const auto cut = cleaned.find_last_of('\\');
  if (cut == std::string::npos || cut < vol) return cleaned.substr(0, vol).empty() ? "." : cleaned.substr(0, vol);
  if (cut == vol) return cleaned.substr(0, vol + 1);  // the root itself
  return cleaned.substr(0, cut);
}

}  // namespace paths
