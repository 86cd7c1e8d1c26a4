// The process's wallet state, where its file lives, and how it is loaded and saved.
#include <cstdio>

#include "app/sandbox/wallet.h"
#include "platform/paths.h"
#include "platform/platform.h"

const testAsset assets[assetCount] = {
    {"Bitcoin Testnet", "tBTC", 0.1},
    {"Ethereum Sepolia", "SepoliaETH", 1},
    {"Solana Devnet", "SOL-DEV", 25},
};

WalletState state;
std::string statePath;
std::intptr_t selectedAsset = 0;

namespace {

// Balances of a fresh sandbox, by position in assets.
constexpr double defaultBalances[assetCount] = {1.25, 8, 100};

// RFC 3339 with whole seconds and Z: 2025-03-14T09:27:10Z.
std::string rfc3339(const plat::CivilTime& t) {
  char buffer[48];  // six int fields always fit: the count is not needed
  (void)std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return buffer;
}

}  // namespace

void initStatePath() {
  std::string base;
  // An empty variable counts as unset: it names no folder.
  if (!plat::getEnv("LOCALAPPDATA", base) || base.empty()) {
    if (!plat::getEnv("AppData", base) || base.empty()) {
      statePath.clear();
      return;
    }
  }
  statePath = paths::join({base, "Tindlewick", "state.json"});
}

WalletState defaultState() {
  WalletState fresh;
  fresh.Identity = newIdentity();
  fresh.Balances.emplace();
  for (std::size_t i = 0; i < assetCount; ++i) (*fresh.Balances)[assets[i].name] = defaultBalances[i];
  fresh.Activity = std::vector<std::string>{
      "Sandbox created \xE2\x80\x94 no real funds or private keys are used.",
      "Local test balances loaded.",
  };
  return fresh;
}

void loadState() {
  state = defaultState();
  if (statePath.empty()) return;
  std::string bytes;
  if (!plat::readFile(statePath, bytes).empty()) return;
  WalletState decoded;
  if (!decodeState(bytes, decoded)) return;
  if (!decoded.Balances || decoded.Identity.empty()) return;
  state = std::move(decoded);
}

void saveState() {
  if (statePath.empty()) return;
  state.UpdatedAt = rfc3339(plat::now().utc);
  // A folder that cannot be made shows up as a failed write below.
  (void)plat::makeDirs(paths::parent(statePath), 0755);
  std::string bytes;
  if (!encodeState(state, bytes)) return;
  // Written beside and renamed over, so a crash or a full disk mid-write
  // leaves the previous file whole. Failures are silent; the next save retries.
  (void)plat::replaceFile(statePath, bytes, 0600);
}

double balanceOf(const std::string& name) {
  if (!state.Balances) return 0;
  auto it = state.Balances->find(name);
  return it == state.Balances->end() ? 0 : it->second;
}
