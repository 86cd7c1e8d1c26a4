// The wallet sandbox: its state, the state file, identities and the activity log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/sandbox/view.h"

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

// Balance of an asset by name in a record; 0 when it has no entry.
double balanceIn(const WalletState& record, const std::string& name);
// The same in the simulator's state.
inline double balanceOf(const std::string& name) { return balanceIn(state, name); }

// ---- the rules behind the buttons ------------------------------------------------
// Each rule changes only the record (or index) it is given and returns what
// it did; showOutcome shows that. None of them reads or shows anything.

// What a rule did. A refusal changed nothing and shows only its box.
// Otherwise Status is what the status line says; empty means nothing happened
// and nothing is shown. Every field has a default, so a rule names only those
// it sets ({.Status = ...}).
struct Outcome {
  std::string Refusal{};  // the warning box's text; empty when not refused
  SendField Fault = SendField::Recipient;  // the field the refusal is about
  std::string LogLine{};  // the activity line, without its time stamp; empty for none
  bool SaveOnly = false;  // no line, but the record changed: saved all the same
  bool ClearFields = false;  // empty both send fields
  std::string Status{};
  bool operator==(const Outcome&) const = default;
};

// Makes index the selected asset; nothing happens for an index outside assets.
Outcome selectRule(std::intptr_t& selected, std::intptr_t index);
// Sends amount of asset to recipient, both as typed: trimmed, a decimal comma
// read as a point. Refuses a recipient that does not begin with "tdtest_" (in
// any letter case), then an amount that is not a positive number, then one
// above the balance (compared exactly: the whole balance may go).
Outcome sendRule(WalletState& record, const testAsset& asset, const std::string& recipient,
                 const std::string& amount);
// Credits the asset's faucet amount; a missing balance starts at 0.
Outcome faucetRule(WalletState& record, const testAsset& asset);
// Replaces the record with fresh (a defaultState()).
Outcome resetRule(WalletState& record, WalletState fresh);
// Gives the record the identity (a newIdentity()).
Outcome newIdentityRule(WalletState& record, std::string identity);

// Shows an outcome: a refusal's box and nothing else; else the log line
// (addActivity, which saves) or a bare save, then the emptied send fields,
// updateUI and the status line, in that order.
void showOutcome(const Outcome& outcome);

// Operations behind the buttons: each applies its rule to state and shows the
// outcome.
void selectAsset(std::intptr_t index);
void simulateSend();
void addFaucetFunds();
void resetSandbox();
void newIdentityCommand();
