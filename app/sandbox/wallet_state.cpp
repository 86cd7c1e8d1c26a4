// The process's wallet state, where its file lives, and how it is loaded and saved.
#include <cstdio>

#include "app/sandbox/wallet.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/win_types.h"

const testAsset assets[assetCount] = {
    {"Bitcoin Testnet", "tBTC", 0.1},
    {"Ethereum Sepolia", "SepoliaETH", 1},
    {"Solana Devnet", "SOL-DEV", 25},
};

WalletState state;
std::string statePath;
std::intptr_t selectedAsset = 0;
bool setAsideStateFile = false;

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
  setAsideStateFile = false;
  if (statePath.empty()) return;
  std::string bytes;
  // A file that cannot be read is not known to be ours to move: it is left as it is.
  if (!plat::readFile(statePath, bytes).empty()) return;
  WalletState decoded;
  if (!decodeState(bytes, decoded) || !decoded.Balances || decoded.Identity.empty()) {
    // Someone's file all the same (one saved with a byte-order mark, say):
    // the first save keeps it as state.json.bad rather than overwrite it.
    setAsideStateFile = true;
    return;
  }
  state = std::move(decoded);
}

namespace {

// Moves the file loadState rejected out of the way, replacing an older
// state.json.bad. False while it is still at statePath: the save must not
// write over it then, and tries again next time.
bool setAsideRejectedFile() {
  if (!setAsideStateFile) return true;
  const plat::ErrorCode code = plat::movePathOver(statePath, statePath + ".bad");
  // Gone already (deleted by hand meanwhile): nothing left to keep.
  if (code != 0 && code != win::ERROR_FILE_NOT_FOUND && code != win::ERROR_PATH_NOT_FOUND) return false;
  setAsideStateFile = false;
  return true;
}

}  // namespace

void saveState() {
  if (statePath.empty()) return;
  state.UpdatedAt = rfc3339(plat::now().utc);
  // A folder that cannot be made shows up as a failed write below.
  (void)plat::makeDirs(paths::parent(statePath), 0755);
  std::string bytes;
  if (!encodeState(state, bytes)) return;
  if (!setAsideRejectedFile()) return;
  // Written beside and renamed over, so a crash or a full disk mid-write
  // leaves the previous file whole. Failures are silent; the next save retries.
  (void)plat::replaceFile(statePath, bytes, 0600);
}

double balanceOf(const std::string& name) {
  if (!state.Balances) return 0;
  auto it = state.Balances->find(name);
  return it == state.Balances->end() ? 0 : it->second;
}
