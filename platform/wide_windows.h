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

// A text as the W functions take it, held for as long as the call that takes
// it: text::utf16Ptr's copy under Windows' character type. A text holding a
// NUL gives the empty name, which names nothing, rather than the shorter
// path before the NUL (nor a null pointer, which some W functions read as
// "the current one").
struct Wide {
  text::Utf16Text text;
  explicit Wide(std::string_view utf8) : text(text::utf16Ptr(utf8)) {}
  const wchar_t* get() const { return reinterpret_cast<const wchar_t*>(text.units.c_str()); }
};

// A UTF-16 buffer as the W functions write into it.
inline wchar_t* wbuf(std::u16string& units) { return reinterpret_cast<wchar_t*>(units.data()); }

// The first n units of a buffer a W function filled, as UTF-8.
inline std::string narrow(const std::u16string& units, std::size_t n) {
  return text::toUtf8(std::u16string_view(units.data(), n));
}

}  // namespace plat
