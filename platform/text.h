// Text services shared by both executables. UTF-8 inside, UTF-16 at Windows calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// A NUL-terminated UTF-16 copy of a text, made for one Windows call: pass
// utf16Ptr(text).get() as the argument; the copy lives until the call returns.
// get() is a null pointer when the text holds a NUL, which such a string
// cannot carry, and units then empty. The one conversion for every Windows
// call; the *_windows.cpp files take it as plat::Wide (wide_windows.h).
struct Utf16Text {
  std::u16string units;
  bool valid = false;
  const char16_t* get() const { return valid ? units.c_str() : nullptr; }
};
Utf16Text utf16Ptr(std::string_view utf8);

// Appends each byte as two lower-case hexadecimal digits.
void appendHex(std::string& out, const std::uint8_t* bytes, std::size_t count);

// Appends the code point's UTF-8 bytes (the caller passes a valid scalar value).
void appendUtf8(std::string& out, char32_t codePoint);

// UTF-8 to UTF-16. Invalid UTF-8 bytes become U+FFFD.
std::u16string toUtf16(std::string_view utf8);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view utf16);

// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// Removes leading and trailing Unicode white space (White_Space property:
// space, tab, line breaks, U+0085, no-break space, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
std::string trimSpace(std::string_view utf8);

// Lower-case form by the Unicode simple lower-case mapping.
std::string toLower(std::string_view utf8);

// Equality under Unicode simple case folding ("/UNINSTALL", "/uninſtall" and
// "/uninstall" are all equal).
bool equalFold(std::u16string_view a, std::u16string_view b);

// Equality with ASCII letter case set aside, as Windows sets it aside for
// plain ASCII names. Cheaper than equalFold where one side is a name of our
// own (platform/install_names.h).
bool equalsAsciiCase(std::string_view a, std::string_view b);

}  // namespace text
