// Copies the wallet state into the controls that show it. The window keeps no
// display state of its own: every change of the state calls these.
#include "app/sandbox/numbers.h"
#include "app/sandbox/wallet.h"
#include "app/window/window.h"

void updateUI() {
  const testAsset& asset = assets[selectedAsset];
  const std::string symbol = asset.symbol;
  setText(assetLabel, std::string(asset.name) + " sandbox");
  setText(balanceLabel, num::formatG(balanceOf(asset.name), 8) + " " + symbol);
  setText(identityBox, state.Identity);
  setText(faucetButton, "Add " + num::formatG(asset.faucetAmount, 4) + " " + symbol + " test funds");
  updateActivity();
}

void updateActivity() {
  std::string joined;
  if (state.Activity) {
    const auto& lines = *state.Activity;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i != 0) joined += "\r\n";
      joined += lines[i];
    }
  }
  setText(activityBox, joined);
}
