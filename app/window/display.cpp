// Copies the wallet state into the controls that show it. The window keeps no
// display state of its own: every change of the state calls these.
#include "app/sandbox/numbers.h"
#include "app/sandbox/wallet.h"
#include "app/window/window.h"

namespace {
// A state file written by hand may hold a log or an identity of any size; the
// edit controls lay out every character they are given (about a second per
// 25,000 log lines under Wine). The boxes show this much, the state keeps all.
constexpr std::size_t maxShownBytes = std::size_t{64} * 1024;

// s cut to at most maxShownBytes, never inside a UTF-8 sequence.
std::string shown(std::string s) {
  if (s.size() <= maxShownBytes) return s;
  std::size_t end = maxShownBytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}
}  // namespace

void updateUI() {
  const testAsset& asset = assets[selectedAsset];
  const std::string symbol = asset.symbol;
  setText(assetLabel, std::string(asset.name) + " sandbox");
  setText(balanceLabel, num::formatG(balanceOf(asset.name), 8) + " " + symbol);
  setText(identityBox, shown(state.Identity));
  setText(faucetButton, "Add " + num::formatG(asset.faucetAmount, 4) + " " + symbol + " test funds");
  tellSelectedAsset(static_cast<std::size_t>(selectedAsset));
  updateActivity();
}

void updateActivity() {
  std::string joined;
  if (state.Activity) {
    const auto& lines = *state.Activity;
    for (std::size_t i = 0; i < lines.size() && joined.size() <= maxShownBytes; ++i) {
      if (i != 0) joined += "\r\n";
      joined += lines[i];
    }
  }
  setText(activityBox, shown(std::move(joined)));
}
