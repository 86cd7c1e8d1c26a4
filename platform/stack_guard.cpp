#include "platform/stack_guard.h"

#include "platform/bound_procs.h"

namespace plat {

namespace {

// Eight bytes from the system's random source, as one number; false when it
// has none. Asked through boundProc first: both are optional.
bool systemRandom(std::uint64_t& value) {
  std::uint8_t bytes[sizeof value] = {};
  bool got = win::boundProc(win::Proc::ProcessPrng) != nullptr && win::api::ProcessPrng(bytes, sizeof bytes) != 0;
  if (!got)
    got = win::boundProc(win::Proc::SystemFunction036) != nullptr &&
          win::api::SystemFunction036(bytes, sizeof bytes) != 0;
  if (!got) return false;
  value = 0;
  for (const std::uint8_t b : bytes) value = (value << 8) | b;
  return true;
}

}  // namespace

std::uint64_t chooseStackGuard(const GuardClocks& clocks) {
  std::uint64_t guard = clocks.systemTime;
  guard ^= static_cast<std::uint64_t>(clocks.processId) << 32;
  guard ^= clocks.threadId;
  guard ^= clocks.ticks;
  guard ^= clocks.counter << 32;
  guard ^= clocks.counter;
  guard ^= clocks.stackAddress;
  std::uint64_t random = 0;
  if (systemRandom(random)) guard ^= random;
  return guard & ~static_cast<std::uint64_t>(0xFF);
}

}  // namespace plat
