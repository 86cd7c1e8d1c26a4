// The process's wallet state, where its file lives, and how it is loaded and saved.
#include <cstdio>

#include "app/sandbox/wallet.h"
#include "platform/install_names.h"
#include "platform/kept_files.h"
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
  statePath = paths::join({base, names::folder, names::stateFile});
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

namespace {

// A scanner or a backup tool holds a file for a moment: a read refused as a
// sharing violation is tried again, readTries times in all, readPauseMs apart
// (under 300 ms in all before the window opens).
constexpr int readTries = 10;
constexpr unsigned readPauseMs = 30;

bool notFound(std::uint32_t code) {
  return code == win::ERROR_FILE_NOT_FOUND || code == win::ERROR_PATH_NOT_FOUND;
}

}  // namespace

void loadState() {
  state = defaultState();
  setAsideStateFile = false;
  if (statePath.empty()) return;
  std::string bytes;
  std::uint32_t code = 0;
  for (int attempt = 1;; ++attempt) {
    const plat::Error err = plat::readFile(statePath, bytes);
    code = err.code;
    if (!err || code != win::ERROR_SHARING_VIOLATION || attempt == readTries) break;
    plat::sleepMs(readPauseMs);
  }
  // Nothing there: a fresh sandbox, and nothing to keep.
  if (notFound(code)) return;
  WalletState decoded;
  if (code != 0 || !decodeState(bytes, decoded) || !decoded.Balances || decoded.Identity.empty()) {
    // Someone's file all the same, whether it could not be read (held, refused,
    // a failing disk) or not used (saved with a byte-order mark, say): the
    // first save keeps it under a name of its own rather than write over it.
    setAsideStateFile = true;
    return;
  }
  state = std::move(decoded);
}

namespace {

// Before the first save after a file was not loaded: moves whatever is at
// statePath now (the file rejected, or one put there since) to the first free
// kept name, never replacing one. True when the save may go on: the file is
// kept, nothing is there to keep, or what is there is not a file (a folder or
// a link is not the user's state file: it stays, and the write fails on it).
// A file the move refuses as not lying in the folder (a link to a file
// elsewhere, under Wine) is not the simulator's to move either: it stays, and
// the save's rename replaces the link itself, never what it leads to.
// False while the file is still there: the save must not write over it, and
// tries again next time.
bool keepWhatIsAtStatePath() {
  if (!setAsideStateFile) return true;
  const plat::PathKind kind = plat::pathKind(statePath);
  if (kind == plat::PathKind::folder || kind == plat::PathKind::link) return true;
  const std::string folder = paths::parent(statePath);
  for (unsigned n = 1; n <= kept::keptStateLimit; ++n) {
    const std::uint32_t code = plat::movePath(statePath, paths::join({folder, kept::keptStateName(n)})).code;
    if (code == win::ERROR_ALREADY_EXISTS || code == win::ERROR_FILE_EXISTS) continue;  // taken: the next name
    if (code == win::ERROR_REPARSE_POINT_ENCOUNTERED) return true;
    if (code != 0 && !notFound(code)) return false;
    // Kept, or gone already (deleted by hand meanwhile): nothing left to keep.
    setAsideStateFile = false;
    return true;
  }
  return false;
}

}  // namespace

void saveState() {
  if (statePath.empty()) return;
  state.UpdatedAt = rfc3339(plat::now().utc);
  // A folder that cannot be made shows up as a failed write below.
  (void)plat::makeDirs(paths::parent(statePath), 0755);
  std::string bytes;
  if (!encodeState(state, bytes)) return;
  if (!keepWhatIsAtStatePath()) return;
  // Written beside and renamed over, so a crash or a full disk mid-write
  // leaves the previous file whole. Failures are silent; the next save retries.
  // Once written, what is at statePath is this program's own file.
  if (plat::ok(plat::writeFile(statePath, bytes, 0600))) setAsideStateFile = false;
}
