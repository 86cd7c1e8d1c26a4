// The value the stack protector's guard takes at start-up (the guard itself
// and its check are in stack_guard_windows.cpp).
#pragma once

#include <cstdint>

namespace plat {

// What start-up reads of the clocks and of itself.
struct GuardClocks {
  std::uint64_t systemTime = 0;    // 100 ns units since 1601
  std::uint64_t counter = 0;       // the performance counter
  std::uint64_t ticks = 0;         // milliseconds since the system started
  std::uint32_t processId = 0;
  std::uint32_t threadId = 0;
  std::uint64_t stackAddress = 0;  // an address on start-up's stack
};

// The guard: eight bytes of the system's random source (ProcessPrng, else
// RtlGenRandom) over the clocks, with its low byte zero, so that a string
// overflow that copies up to a NUL cannot write it back as it was. When
// neither source answers, the clocks alone, which an attacker who knows the
// rough start time can narrow.
std::uint64_t chooseStackGuard(const GuardClocks& clocks);

}  // namespace plat
