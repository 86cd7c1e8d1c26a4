// The operations behind the buttons: asset selection, the simulated send, the
// faucet and the reset. Each changes the state, logs and saves it, refreshes
// the window and says what happened on the status line.
#include <algorithm>
#include <cmath>

#include "app/sandbox/numbers.h"
#include "app/sandbox/view.h"
#include "app/sandbox/wallet.h"
#include "platform/text.h"

namespace {

// Every identity starts with this, and a send takes nothing else as recipient:
// a real blockchain address can never be entered by mistake.
const char* const recipientPrefix = "tdtest_";

std::map<std::string, double>& balances() {
  if (!state.Balances) state.Balances.emplace();  // a loaded state always has them
  return *state.Balances;
}

}  // namespace

void selectAsset(std::intptr_t index) {
  if (index < 0 || index >= static_cast<std::intptr_t>(assetCount)) return;
  selectedAsset = index;
  updateUI();
  setStatus(std::string(assets[index].name) + " selected");
}

void simulateSend() {
  const std::string recipient = text::trimSpace(recipientText());
  // A decimal comma is read as a point; "1,000.50" thus becomes invalid.
  std::string typed = amountText();
  std::replace(typed.begin(), typed.end(), ',', '.');
  typed = text::trimSpace(typed);
  double amount = 0;
  const bool parsed = num::parseAmount(typed, amount);

  if (recipient.empty() || !text::toLower(recipient).starts_with(recipientPrefix)) {
    showRefusal(
        "Enter a Tindlewick test identity beginning with tdtest_.\n\n"
        "Real blockchain addresses are intentionally not accepted.",
        SendField::Recipient);
    return;
  }
  if (!parsed || std::isnan(amount) || !(amount > 0)) {
    showRefusal("Enter a valid positive test amount.", SendField::Amount);
    return;
  }
  const testAsset& asset = assets[selectedAsset];
  const double balance = balanceOf(asset.name);
  if (amount > balance) {  // exact: sending the whole balance leaves 0
    showRefusal("The local test balance is too low for this simulated transfer.",
                SendField::Amount);
    return;
  }

  balances()[asset.name] = balance - amount;
  addActivity("Simulated send: " + num::formatG(amount, 8) + " " + asset.symbol + " to " +
              recipient);
  clearSendFields();
  updateUI();
  setStatus("Test transaction added locally — nothing was broadcast");
}

void addFaucetFunds() {
  const testAsset& asset = assets[selectedAsset];
  balances()[asset.name] += asset.faucetAmount;  // a missing entry starts at 0
  addActivity("Local faucet added " + num::formatG(asset.faucetAmount, 8) + " " + asset.symbol);
  updateUI();
  setStatus("Test funds added locally");
}

void resetSandbox() {
  state = defaultState();
  saveState();
  updateUI();
  setStatus("Sandbox reset");
}
