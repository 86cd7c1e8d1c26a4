// Local test identities.
#include <charconv>

#include "app/sandbox/wallet.h"
#include "platform/platform.h"

std::string newIdentity() {
  static const char prefix[] = "tdtest_local_";
  std::uint8_t bytes[10];
  if (plat::randomBytes(bytes, sizeof bytes)) {
    static const char digits[] = "0123456789abcdef";
    std::string id = prefix;
    for (std::uint8_t b : bytes) {
      id += digits[b >> 4];
      id += digits[b & 0x0F];
    }
    return id;
  }
  // No random source: the clock still makes a name that is unique enough for
  // a sandbox, and the send's "tdtest_" rule still accepts it.
  char number[24];
  const auto end = std::to_chars(number, number + sizeof number, plat::now().unixNanos).ptr;
  return prefix + std::string(number, end);
}
