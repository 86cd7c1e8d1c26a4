#include "platform/bound_procs.h"
#include "platform/platform.h"

namespace plat {

namespace {
constexpr std::uint32_t BCRYPT_USE_SYSTEM_PREFERRED_RNG = 0x2;
}

bool randomBytes(std::uint8_t* buffer, std::size_t count) {
  // ProcessPrng is the system's own generator on current Windows; older
  // systems (and Wine) lack it, and BCryptGenRandom serves there.
  if (win::boundProc(win::Proc::ProcessPrng) != nullptr && win::api::ProcessPrng(buffer, count) != 0)
    return true;
  if (win::boundProc(win::Proc::BCryptGenRandom) != nullptr &&
      win::api::BCryptGenRandom(0, buffer, static_cast<std::uint32_t>(count),
                                BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0)
    return true;
  return false;
}

}  // namespace plat
