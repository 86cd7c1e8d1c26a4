// Local test identities.
#include <charconv>

#include "app/sandbox/wallet.h"
#include "platform/platform.h"
#include "platform/text.h"

std::string newIdentity() {
  std::string id = "tdtest_local_";
  std::uint8_t bytes[10];
  if (plat::ok(plat::randomBytes(bytes, sizeof bytes))) {
    text::appendHex(id, bytes, sizeof bytes);
    return id;
  }
  // No random source: the clock still makes a name that is unique enough for
  // a sandbox, and the send's "tdtest_" rule still accepts it.
  char number[24];
  const auto end = std::to_chars(number, number + sizeof number, plat::now().unixNanos).ptr;
  return id.append(number, end);
}
