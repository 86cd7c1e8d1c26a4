// Bytes and code units as hex, for readable failure messages.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Turns each byte, or each UTF-16 unit below, into zero-padded uppercase hex plus a space, so
// "A\n" gives "41 0A " with the trailing space kept.
inline std::string hex8(std::string_view s) {
  std::string out;
  char buf[8];
  for (char c : s) {
    (void)std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += buf;
  }
  return out;
}

inline std::string hex16(std::u16string_view s) {
  std::string out;
  // Four digits, a space and the terminator need six.
  char buf[8];
  for (char16_t u : s) {
    (void)std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
    out += buf;
  }
  return out;
}
