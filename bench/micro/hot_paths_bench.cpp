// Micro-benchmarks of the work behind every simulator operation: encoding the
// whole state for the save, decoding it at start-up, and the "%.8g" that
// every balance and log line goes through. Run by scripts/bench in a Release
// tree; the unit tests own correctness, these only watch the cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/sandbox/numbers.h"
#include "app/sandbox/wallet.h"

namespace {

// A state as it looks after a long session: the log at its 40-line cap,
// balances that have grown digits.
WalletState fullState() {
  WalletState s;
  s.Identity = "tdtest_local_0123456789abcdef0123";
  s.Balances = std::map<std::string, double>{
      {"Bitcoin Testnet", 4.35}, {"Ethereum Sepolia", 12.000000000000002}, {"Solana Devnet", 1075.5}};
  std::vector<std::string> log;
  for (int i = 0; i < 40; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "12:%02d:%02d  %s", i / 60, i % 60,
                  i % 3 == 0   ? "Local faucet added 0.1 tBTC"
                  : i % 3 == 1 ? "Simulated send: 0.25 SepoliaETH to tdtest_local_ffeeddccbbaa99887766"
                               : "Local faucet added 25 SOL-DEV");
    log.emplace_back(line);
  }
  s.Activity = log;
  s.UpdatedAt = "2024-05-01T12:34:56Z";
  return s;
}

void encodeFullState(benchmark::State& run) {
  const WalletState s = fullState();
  std::string out;
  for (auto _ : run) {
    out.clear();
    if (!encodeState(s, out)) run.SkipWithError("encodeState refused the state");
    benchmark::DoNotOptimize(out.data());
  }
  run.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(encodeFullState);

void decodeFullState(benchmark::State& run) {
  std::string bytes;
  if (!encodeState(fullState(), bytes)) {
    run.SkipWithError("encodeState refused the state");
    return;
  }
  for (auto _ : run) {
    WalletState decoded;
    if (!decodeState(bytes, decoded)) run.SkipWithError("decodeState refused its own encoding");
    benchmark::DoNotOptimize(decoded.Activity);
  }
  run.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(decodeFullState);

// The values the display shows: round sums, sums that picked up binary noise,
// large and tiny magnitudes that switch to the exponent form.
void formatG8(benchmark::State& run) {
  static const double values[] = {1.35, 0.9999999999999999, 100, 1075.5, 12.000000000000002,
                                  5.551115123125783e-17, 123456789.0, 1e21, 0.1, 25};
  std::size_t i = 0;
  for (auto _ : run) {
    std::string text = num::formatG(values[i], 8);
    benchmark::DoNotOptimize(text.data());
    i = (i + 1) % (sizeof values / sizeof values[0]);
  }
}
BENCHMARK(formatG8);

}  // namespace
