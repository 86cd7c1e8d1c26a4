/*
 * Derives the commands, captions and expected balances that checks use from the rows of kControls
 * and kAssets.
 */
#include "tests/e2e/simulator_windows.h"

#include "tests/e2e/harness_windows.h"

namespace e2e {

// The enum value is the row index, so kControlCount would read past the table's end.
void press(HWND main, Ctl control) { press(main, kControls[control].id); }

std::wstring shownAmount(const Asset& a, const std::string& amount) { return wide(amount + " " + a.symbol); }

std::wstring assetCaption(const Asset& a) { return wide(std::string(a.name) + " sandbox"); }

std::wstring faucetCaption(const Asset& a) { return L"Add " + shownAmount(a, a.faucet) + L" test funds"; }

std::string faucetLine(const Asset& a) { return std::string("Local faucet added ") + a.faucet + " " + a.symbol; }

Balances defaultBalances() { return defaultBalancesWith("", ""); }

Balances defaultBalancesWith(const std::string& name, const std::string& value) {
  Balances b;
  // A name matching no asset leaves every default; "Solana Devnet" with "7" replaces 100.
  for (const auto& a : kAssets) b.push_back({a.name, a.name == name ? value : a.balance});
  // Pairs compare by name first, so the row order of kAssets doesn't matter here.
  std::sort(b.begin(), b.end());
  return b;
}

}  // namespace e2e
