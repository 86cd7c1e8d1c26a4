// The bcryptprimitives fake: ProcessPrng, drawing on the pool of
// fake_bcrypt.cpp.
// Call-log line: "ProcessPrng <n>"
#include "tests/fakes/fake.h"

namespace fake {

bool processPrngWorks = true;

namespace {

std::int32_t fakeProcessPrng(std::uint8_t* buffer, std::size_t count) {
  calls.push_back("ProcessPrng " + std::to_string(count));
  if (!processPrngWorks) return 0;
  fillRandom(buffer, count);
  return 1;
}

struct Init {
  Init() {
    setProc(win::api::ProcessPrng, &fakeProcessPrng);
    onReset([] { processPrngWorks = true; });
  }
} init;

}  // namespace
}  // namespace fake
