// The wallet sandbox: its state, the state file, identities and the activity log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct WalletState {
  std::string Identity;
  // Asset name to balance. Absent only in a decoded record that had no
  // "balances" (or null); a loaded state always has it.
  std::optional<std::map<std::string, double>> Balances;
  // Log lines, newest first. Absent when a loaded file had no log (or null).
  std::optional<std::vector<std::string>> Activity;
  std::string UpdatedAt;
};

struct testAsset {
  const char* name;
  const char* symbol;
  double faucetAmount;
};

constexpr std::size_t assetCount = 3;
extern const testAsset assets[assetCount];

extern WalletState state;
extern std::string statePath;
extern std::intptr_t selectedAsset;
// Set by loadState when a file at statePath was there but not loaded (it
// could not be read, or could not be used); the next save moves whatever is at
// statePath to the first free kept name (platform/kept_files.h) before it
// writes, and clears this once that is done or nothing is there.
extern bool setAsideStateFile;

// Sets statePath from LOCALAPPDATA, else AppData; empty when neither is set.
void initStatePath();
// A fresh sandbox: new identity, default balances, the two default log lines.
WalletState defaultState();
// Sets state from the file at statePath, or to defaultState() when the file is
// missing, cannot be read (a read refused as a sharing violation is tried
// again for a moment first) or is not a valid state. Never writes.
void loadState();
// Stamps UpdatedAt and replaces the file at statePath with the encoded state.
// After a load that did not take an existing file, what is at statePath is
// first moved to the first free kept name; while that move fails (or no name
// is free) nothing is written. Silent on failure; does nothing when statePath
// is empty.
void saveState();

// The state file's exact bytes. False when a balance is not finite.
bool encodeState(const WalletState& record, std::string& out);
// Strict decoding of the state file's bytes. False on any error; a record that
// decodes may still lack Balances or Identity (loadState rejects those).
bool decodeState(std::string_view bytes, WalletState& out);

// "tdtest_local_" and 20 hex digits from the system's random source; the
// clock's nanoseconds in decimal when the random source fails.
std::string newIdentity();

// Puts "HH:MM:SS  message" (local time) on top of the log, keeps 40 lines,
// saves the state and refreshes the activity box.
void addActivity(const std::string& message);

// Balance of an asset by name; 0 when it has no entry.
double balanceOf(const std::string& name);

// Operations behind the buttons.
void selectAsset(std::intptr_t index);
void simulateSend();
void addFaucetFunds();
void resetSandbox();
