// The bcrypt fake: BCryptGenRandom, and the pool of bytes that both random
// sources hand out (fake::randomPool, drawn by fillRandom); BCryptHash.
// Call-log lines: "BCryptGenRandom <n> flags=<f>", "BCryptHash <n> alg=<a> out=<m>"
#include <openssl/evp.h>

#include <string>

#include "tests/fakes/fake.h"

namespace fake {

std::vector<std::uint8_t> randomPool;
bool bcryptWorks = true;
bool hashWorks = true;
std::size_t hashFlipsByte = std::string::npos;

namespace {

const std::vector<std::uint8_t> defaultPool = {0x4f, 0x1c, 0x9a, 0x07, 0xe2, 0xb8, 0x5d, 0x31, 0x60, 0xab};
std::size_t randomCursor = 0;

std::int32_t fakeBCryptGenRandom(win::Handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t flags) {
  calls.push_back("BCryptGenRandom " + std::to_string(count) + " flags=" + hex(flags));
  if (!bcryptWorks) return static_cast<std::int32_t>(0xC0000001u);  // STATUS_UNSUCCESSFUL
  fillRandom(buffer, count);
  return 0;
}

// Only what the installer asks of it: an unkeyed hash by a pseudo-handle.
std::int32_t fakeBCryptHash(win::Handle algorithm, const std::uint8_t* secret, std::uint32_t secretSize,
                            const std::uint8_t* input, std::uint32_t inputSize, std::uint8_t* output,
                            std::uint32_t outputSize) {
  calls.push_back("BCryptHash " + std::to_string(inputSize) + " alg=" + hex(algorithm) +
                  " out=" + std::to_string(outputSize));
  constexpr win::Handle sha256 = 0x41;  // BCRYPT_SHA256_ALG_HANDLE
  if (!hashWorks || algorithm != sha256 || secret != nullptr || secretSize != 0 || outputSize != 32)
    return static_cast<std::int32_t>(0xC0000001u);  // STATUS_UNSUCCESSFUL
  std::string bytes(reinterpret_cast<const char*>(input), inputSize);
  if (hashFlipsByte < bytes.size()) bytes[hashFlipsByte] = static_cast<char>(bytes[hashFlipsByte] ^ 0x01);
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), output, &size, EVP_sha256(), nullptr) != 1 || size != 32)
    return static_cast<std::int32_t>(0xC0000001u);
  return 0;
}

struct Init {
  Init() {
    setProc(win::api::BCryptGenRandom, &fakeBCryptGenRandom);
    setProc(win::api::BCryptHash, &fakeBCryptHash);
    randomPool = defaultPool;
    onReset([] {
      randomPool = defaultPool;
      randomCursor = 0;
      bcryptWorks = true;
      hashWorks = true;
      hashFlipsByte = std::string::npos;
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
