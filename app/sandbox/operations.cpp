// The rules behind the buttons (asset selection, the simulated send, the
// faucet, the reset, a new identity), the one function that shows what a rule
// did, and the operations that join the two over state.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/sandbox/numbers.h"
#include "app/sandbox/view.h"
#include "app/sandbox/wallet.h"
#include "platform/text.h"

namespace {

// Every identity starts with this, and a send takes nothing else as recipient:
// a real blockchain address can never be entered by mistake.
const char* const recipientPrefix = "tdtest_";

std::map<std::string, double>& balances(WalletState& record) {
  if (!record.Balances) record.Balances.emplace();  // a loaded state always has them
  return *record.Balances;
}

}  // namespace

// A missing entry reads as 0 and is not added.
double balanceIn(const WalletState& record, const std::string& name) {
  if (!record.Balances) return 0;
  const auto it = record.Balances->find(name);
  return it == record.Balances->end() ? 0 : it->second;
}

Outcome selectRule(std::intptr_t& selected, std::intptr_t index) {
  if (index < 0 || index >= static_cast<std::intptr_t>(assetCount)) return {};
  selected = index;
  return {.Status = std::string(assets[index].name) + " selected"};
}

Outcome sendRule(WalletState& record, const testAsset& asset, const std::string& recipientTyped,
                 const std::string& amountTyped) {
  const std::string recipient = text::trimSpace(recipientTyped);
  // A decimal comma is read as a point; "1,000.50" thus becomes invalid.
  std::string typed = amountTyped;
  std::replace(typed.begin(), typed.end(), ',', '.');
  typed = text::trimSpace(typed);
  double amount = 0;
  const bool parsed = num::parseAmount(typed, amount);

  if (recipient.empty() || !text::toLower(recipient).starts_with(recipientPrefix)) {
    return {.Refusal =
                "Enter a Tindlewick test identity beginning with tdtest_.\n\n"
                "Real blockchain addresses are intentionally not accepted.",
            .Fault = SendField::Recipient};
  }
  if (!parsed || std::isnan(amount) || !(amount > 0)) {
    return {.Refusal = "Enter a valid positive test amount.", .Fault = SendField::Amount};
  }
  const double balance = balanceIn(record, asset.name);
  if (amount > balance) {  // exact: sending the whole balance leaves 0
    return {.Refusal = "The local test balance is too low for this simulated transfer.",
            .Fault = SendField::Amount};
  }
  balances(record)[asset.name] = balance - amount;
  return {.LogLine = "Simulated send: " + num::formatG(amount, 8) + " " + asset.symbol + " to " +
                     recipient,
          .ClearFields = true,
          .Status = "Test transaction added locally — nothing was broadcast"};
}

Outcome faucetRule(WalletState& record, const testAsset& asset) {
  balances(record)[asset.name] += asset.faucetAmount;  // a missing entry starts at 0
  return {.LogLine = "Local faucet added " + num::formatG(asset.faucetAmount, 8) + " " + asset.symbol,
          .Status = "Test funds added locally"};
}

Outcome resetRule(WalletState& record, WalletState fresh) {
  record = std::move(fresh);
  // A fresh log has no line of its own.
  return {.SaveOnly = true, .Status = "Sandbox reset"};
}

Outcome newIdentityRule(WalletState& record, std::string identity) {
  record.Identity = std::move(identity);
  return {.LogLine = "Generated a new local Tindlewick test identity",
          .Status = "New local test identity created"};
}

void showOutcome(const Outcome& outcome) {
  if (!outcome.Refusal.empty()) {
    showRefusal(outcome.Refusal, outcome.Fault);
    return;
  }
  if (outcome.Status.empty()) return;
  if (!outcome.LogLine.empty()) {
    addActivity(outcome.LogLine);  // saves too
  } else if (outcome.SaveOnly) {
    saveState();
  }
  if (outcome.ClearFields) clearSendFields();
  updateUI();
  setStatus(outcome.Status);
}

void selectAsset(std::intptr_t index) { showOutcome(selectRule(selectedAsset, index)); }

void simulateSend() {
  // Both fields first, in this order: the arguments of one call could be
  // read in either.
  const std::string recipient = recipientText();
  const std::string amount = amountText();
  showOutcome(sendRule(state, assets[selectedAsset], recipient, amount));
}

void addFaucetFunds() { showOutcome(faucetRule(state, assets[selectedAsset])); }

void resetSandbox() { showOutcome(resetRule(state, defaultState())); }

void newIdentityCommand() { showOutcome(newIdentityRule(state, newIdentity())); }
