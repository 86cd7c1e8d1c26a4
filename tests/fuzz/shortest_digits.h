// The shortest round-trip digits of a double as std::to_chars gives them:
// the standard library's own conversion, the same on every platform and
// independent of the C runtime's printf and strtod.
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// Digits without leading or trailing zeros, and the power of ten of the first.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

inline Decimal decimalOf(std::string_view s) {
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  int e = 0;
  const auto cut = s.find_first_of("eE");
  if (cut != std::string_view::npos) {
    e = std::atoi(std::string(s.substr(cut + 1)).c_str());
    s = s.substr(0, cut);
  }
  Decimal d;
  int point = -1;
  for (const char c : s) {
    if (c == '.') point = static_cast<int>(d.digits.size());
    else d.digits += c;
  }
  if (point < 0) point = static_cast<int>(d.digits.size());
  std::size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
  d.digits.erase(0, lead);
  point -= static_cast<int>(lead);
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  d.exponent = point - 1 + e;
  return d;
}

// Whether text, a number text of nonzero finite v, has std::to_chars's shortest digits.
inline bool sameShortestDigits(double v, std::string_view text) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
  if (r.ec != std::errc()) return false;
  const Decimal reference = decimalOf(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
  const Decimal ours = decimalOf(text);
  return ours.digits == reference.digits && ours.exponent == reference.exponent;
}

}  // namespace fuzz
