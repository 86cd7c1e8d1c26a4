#include "platform/bound_procs.h"
#include "platform/platform.h"

namespace plat {

namespace {
constexpr std::uint32_t BCRYPT_USE_SYSTEM_PREFERRED_RNG = 0x2;
constexpr std::uint32_t ERROR_NOT_SUPPORTED = 50;

bool fromFallback(RandomFallback fallback, std::uint8_t* buffer, std::size_t count) {
  if (fallback == RandomFallback::rtlGenRandom)
    return win::boundProc(win::Proc::SystemFunction036) != nullptr &&
           win::api::SystemFunction036(buffer, static_cast<std::uint32_t>(count)) != 0;
  return win::boundProc(win::Proc::BCryptGenRandom) != nullptr &&
         win::api::BCryptGenRandom(0, buffer, static_cast<std::uint32_t>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace

Error randomBytes(std::uint8_t* buffer, std::size_t count, RandomFallback fallback) {
  // ProcessPrng is the system's own generator on current Windows; older
  // systems (and Wine) lack it, and the fallback serves there.
  if (win::boundProc(win::Proc::ProcessPrng) != nullptr && win::api::ProcessPrng(buffer, count) != 0) return {};
  return Error{fromFallback(fallback, buffer, count) ? 0 : ERROR_NOT_SUPPORTED, {}};
}

}  // namespace plat
