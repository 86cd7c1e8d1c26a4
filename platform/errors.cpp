#include <string>

#include "platform/bound_procs.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace plat {

namespace {
constexpr std::uint32_t FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr std::uint32_t FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr std::uint32_t FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000;
constexpr std::uint32_t US_ENGLISH = 0x409;
constexpr std::uint32_t USER_DEFAULT_LANGUAGE = 0;
constexpr std::uint32_t MESSAGE_UNITS = 300;
}  // namespace

std::string systemMessage(std::uint32_t code) {
  constexpr std::uint32_t flags =
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
  char16_t buffer[MESSAGE_UNITS];
  // US English first, so the texts match whatever the user's language is when it
  // is installed; the user's own language when it is not.
  std::uint32_t n = win::api::FormatMessageW(flags, nullptr, code, US_ENGLISH, buffer, MESSAGE_UNITS,
                                             nullptr);
  if (n == 0) {
    n = win::api::FormatMessageW(flags, nullptr, code, USER_DEFAULT_LANGUAGE, buffer, MESSAGE_UNITS,
                                 nullptr);
  }
  if (n == 0 || n > MESSAGE_UNITS) {
    // std::to_string, not snprintf: the latter links the C runtime's whole
    // printf engine (some 20 KB) into the installer for this one line.
    return "winapi error #" + std::to_string(code);
  }
  while (n > 0 && (buffer[n - 1] == u'\r' || buffer[n - 1] == u'\n')) --n;
  return text::toUtf8(std::u16string_view(buffer, n));
}

Error osError(std::string_view op, std::string_view path, std::uint32_t code) {
  Error err{code, {}};
  err.text.append(op).append(" ").append(path).append(": ").append(systemMessage(code));
  return err;
}

}  // namespace plat
