/*
 * Mixes the start-up readings into one 64-bit word by XOR, folds in eight random bytes when that
 * read succeeds, and clears the low byte last, after every step that could set it.
 */
#include "platform/stack_guard.h"

#include "platform/platform.h"

namespace plat {

std::uint64_t chooseStackGuard(const GuardClocks& clocks) {
  std::uint64_t guard = clocks.systemTime;
  guard ^= static_cast<std::uint64_t>(clocks.processId) << 32;
  guard ^= clocks.threadId;
  guard ^= clocks.ticks;
  guard ^= clocks.counter << 32;
  guard ^= clocks.counter;
  guard ^= clocks.stackAddress;
  std::uint8_t bytes[8] = {};
  if (ok(randomBytes(bytes, sizeof bytes, RandomFallback::rtlGenRandom))) {
    std::uint64_t random = 0;
    for (const std::uint8_t b : bytes) random = (random << 8) | b;
    guard ^= random;
  }
  return guard & ~static_cast<std::uint64_t>(0xFF);
}

}  // namespace plat
