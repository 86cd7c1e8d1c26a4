// The state file reader on arbitrary bytes: it must never crash, hang or
// leak; whatever it accepts must encode, and decode again to an equal record,
// and a second encoding must give the same bytes. Every balance is written
// with the shortest digits that std::to_chars gives: a reader and writer that
// misround alike would pass the round trip and still write another number.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/sandbox/numbers.h"
#include "app/sandbox/wallet.h"
#include "platform/text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/shortest_digits.h"

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool equalRecords(const WalletState& a, const WalletState& b) {
  if (a.Identity != b.Identity || a.UpdatedAt != b.UpdatedAt || a.Activity != b.Activity) return false;
  if (a.Balances.has_value() != b.Balances.has_value()) return false;
  if (!a.Balances) return true;
  if (a.Balances->size() != b.Balances->size()) return false;
  auto i = a.Balances->begin();
  auto j = b.Balances->begin();
  for (; i != a.Balances->end(); ++i, ++j) {
    // Bitwise, so that -0 and 0 are told apart: the file must keep the sign.
    if (i->first != j->first || !sameBits(i->second, j->second)) return false;
  }
  return true;
}

bool validUtf8(const std::string& s) { return text::sanitizeUtf8(s) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WalletState decoded;
  if (!decodeState(bytes, decoded)) return 0;

  // Every text the reader hands on is valid UTF-8, whatever the file held.
  fuzz::check(validUtf8(decoded.Identity) && validUtf8(decoded.UpdatedAt), "decoded texts are valid UTF-8");
  if (decoded.Activity)
    for (const auto& line : *decoded.Activity) fuzz::check(validUtf8(line), "decoded log lines are valid UTF-8");
  if (decoded.Balances)
    for (const auto& entry : *decoded.Balances) fuzz::check(validUtf8(entry.first), "decoded keys are valid UTF-8");

  // The reader yields finite numbers only, so every accepted record encodes.
  std::string first;
  fuzz::check(encodeState(decoded, first), "an accepted record encodes");
  WalletState again;
  fuzz::check(decodeState(first, again), "the encoding decodes");
  fuzz::check(equalRecords(decoded, again), "decode(encode(record)) equals record");
  std::string second;
  fuzz::check(encodeState(again, second), "the second record encodes");
  fuzz::check(first == second, "a second encoding is byte-identical");
  if (decoded.Balances)
    for (const auto& entry : *decoded.Balances) {
      std::string text;
      fuzz::check(num::formatShortest(entry.second, text), "a balance has a number text");
      fuzz::check(entry.second == 0 || fuzz::sameShortestDigits(entry.second, text),
                  "balances are written with std::to_chars's shortest digits");
    }
  return 0;
}
