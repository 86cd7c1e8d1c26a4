// The stack guard's value: the system's random bytes over the clocks, from
// whichever source the system has, low byte zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/stack_guard.h"
#include "tests/fakes/fake.h"

namespace {

using Lines = std::vector<std::string>;

constexpr std::uint64_t kLowByte = 0xFF;

// A start as Wine gave one: only the two counters and the time vary between starts.
plat::GuardClocks startAt(std::uint64_t counter) {
  plat::GuardClocks c;
  c.systemTime = 0x01DB6F3A5C2E1B00u + counter / 1000;
  c.counter = counter;
  c.ticks = 5'400'000;
  c.processId = 0x120;
  c.threadId = 0x124;
  c.stackAddress = 0x5FFE10;
  return c;
}

std::uint64_t guardWithPool(const plat::GuardClocks& clocks, std::vector<std::uint8_t> pool) {
  fake::randomPool = std::move(pool);
  return plat::chooseStackGuard(clocks);
}

TEST(StackGuard, TheSystemRandomSourceReachesEveryBitAboveTheLowByte) {
  struct Case {
    const char* name;
    bool prngMissing, prngWorks, rtlMissing, rtlWorks;
    Lines asked;        // the random sources asked, in order
    bool usesRandom;    // false: the clocks alone
  };
  const Case cases[] = {
      {"ProcessPrng (current Windows)", false, true, false, true, {"ProcessPrng 8"}, true},
      {"no ProcessPrng (Wine, older Windows): RtlGenRandom", true, true, false, true, {"SystemFunction036 8"}, true},
      {"ProcessPrng fails: RtlGenRandom", false, false, false, true, {"ProcessPrng 8", "SystemFunction036 8"}, true},
      {"neither source: the clocks alone", true, true, true, true, {}, false},
      {"both sources fail: the clocks alone", false, false, false, false,
       {"ProcessPrng 8", "SystemFunction036 8"}, false},
  };
  const plat::GuardClocks clocks = startAt(0x9A3F1C77);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    if (c.prngMissing) fake::removeProc(win::Proc::ProcessPrng);
    if (c.rtlMissing) fake::removeProc(win::Proc::SystemFunction036);
    fake::processPrngWorks = c.prngWorks;
    fake::rtlGenRandomWorks = c.rtlWorks;

    const std::uint64_t base = guardWithPool(clocks, std::vector<std::uint8_t>(8, 0));
    Lines asked;
    for (const auto& line : fake::calls)
      if (line.rfind("ProcessPrng", 0) == 0 || line.rfind("SystemFunction036", 0) == 0) asked.push_back(line);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(base & kLowByte, 0u);

    // The clocks held equal, one random bit set at a time: the bits of the
    // guard that the random source moves.
    std::uint64_t moved = 0;
    for (int bit = 0; bit < 64; ++bit) {
      std::vector<std::uint8_t> pool(8, 0);
      pool[bit / 8] = static_cast<std::uint8_t>(1u << (bit % 8));
      const std::uint64_t guard = guardWithPool(clocks, pool);
      EXPECT_EQ(guard & kLowByte, 0u) << "random bit " << bit;
      moved |= guard ^ base;
    }
    EXPECT_EQ(moved, c.usesRandom ? ~kLowByte : 0u) << std::hex << "moved bits 0x" << moved;

    // Two starts with their clocks held equal: another guard only from the
    // random source; a later start always gives another.
    const std::uint64_t first = guardWithPool(clocks, {0x3d, 0x91, 0x5e, 0xc2, 0x07, 0xaa, 0x68, 0xf4});
    const std::uint64_t second = guardWithPool(clocks, {0xb0, 0x2c, 0x77, 0x19, 0xe5, 0x43, 0xd8, 0x06});
    EXPECT_EQ(first != second, c.usesRandom);
    EXPECT_NE(guardWithPool(startAt(0x9A3F1C77 + 2'500'000), {0x3d, 0x91, 0x5e, 0xc2, 0x07, 0xaa, 0x68, 0xf4}),
              first);
  }
}

}  // namespace
