// The bcrypt fake: BCryptGenRandom, and the pool of bytes that both random
// sources hand out (fake::randomPool, drawn by fillRandom).
// Call-log line: "BCryptGenRandom <n> flags=<f>"
#include "tests/fakes/fake.h"

namespace fake {

std::vector<std::uint8_t> randomPool;
bool bcryptWorks = true;

namespace {

const std::vector<std::uint8_t> defaultPool = {0x4f, 0x1c, 0x9a, 0x07, 0xe2, 0xb8, 0x5d, 0x31, 0x60, 0xab};
std::size_t randomCursor = 0;

std::int32_t fakeBCryptGenRandom(win::Handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t flags) {
  calls.push_back("BCryptGenRandom " + std::to_string(count) + " flags=" + hex(flags));
  if (!bcryptWorks) return static_cast<std::int32_t>(0xC0000001u);  // STATUS_UNSUCCESSFUL
  fillRandom(buffer, count);
  return 0;
}

struct Init {
  Init() {
    setProc(win::api::BCryptGenRandom, &fakeBCryptGenRandom);
    randomPool = defaultPool;
    onReset([] {
      randomPool = defaultPool;
      randomCursor = 0;
      bcryptWorks = true;
    });
  }
} init;

}  // namespace

void fillRandom(std::uint8_t* buffer, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    buffer[i] = randomPool.empty() ? static_cast<std::uint8_t>(i) : randomPool[randomCursor % randomPool.size()];
    ++randomCursor;
  }
}

}  // namespace fake
