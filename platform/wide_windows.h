// UTF-16 text at the Windows calls, for the *_windows.cpp files. Windows'
// wchar_t has the bits of char16_t, so the platform's own UTF-16 strings are
// handed to the W functions as they are: one converter and one string type
// for the whole layer, rather than a copy into std::wstring per file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace plat {

// A text held as NUL-terminated UTF-16 for as long as the call that takes it.
struct Wide {
  std::u16string units;
  explicit Wide(std::string_view utf8) : units(text::toUtf16(utf8)) {}
  const wchar_t* get() const { return reinterpret_cast<const wchar_t*>(units.c_str()); }
};

// A UTF-16 buffer as the W functions write into it.
inline wchar_t* wbuf(std::u16string& units) { return reinterpret_cast<wchar_t*>(units.data()); }

// The first n units of a buffer a W function filled, as UTF-8.
inline std::string narrow(const std::u16string& units, std::size_t n) {
  return text::toUtf8(std::u16string_view(units.data(), n));
}

}  // namespace plat
