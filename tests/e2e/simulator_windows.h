// The simulator's window as the driver knows it from outside: its controls in
// creation order, where each belongs, and the assets it offers. The lists are
// here and only here: a control or an asset more is a row more in this file,
// and the scenarios follow.
//
// Data and declarations only, so that other Windows-side tools (the bench's
// timer) can name the controls without linking the driver.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A control's position among the main window's children, which enumerate in
// creation (and tab) order.
enum Ctl : int {
  kTitle, kSubtitle, kBtc, kEth, kSol, kAsset, kBalance, kIdentity, kNewIdentity,
  kRecipient, kAmount, kSend, kFaucet, kReset, kActivity, kStatus, kControlCount
};
// The count as the checks' names say it.
inline constexpr const char* kControlCountWord = "sixteen";

// A test asset: its button, and the texts that the window shows for it and
// that state.json holds. Amounts as the window shows them ("%.8g"); the
// defaults are written the same way to state.json.
struct Asset {
  Ctl button;
  const wchar_t* buttonText;
  const char* name;          // the key in state.json; "<name> selected", "<name> sandbox"
  const char* symbol;
  const char* faucet;        // added by one faucet press
  const char* balance;       // the default balance
  const char* afterFaucet;   // the default balance after one faucet press
};

// In the simulator's order; the first is selected at start.
inline constexpr Asset kAssets[] = {
    {kBtc, L"BTC Testnet", "Bitcoin Testnet", "tBTC", "0.1", "1.25", "1.35"},
    {kEth, L"ETH Sepolia", "Ethereum Sepolia", "SepoliaETH", "1", "8", "9"},
    {kSol, L"SOL Devnet", "Solana Devnet", "SOL-DEV", "25", "100", "125"},
};
inline constexpr std::size_t kAssetCount = std::size(kAssets);

struct Control {
  const char* name;
  const wchar_t* cls;     // as the window reports it, upper-cased
  const wchar_t* text;    // nullptr: filled from the state, checked elsewhere
  DWORD style, exStyle;
  // The command id: other programs find the controls by it, so these numbers
  // are an interface and stay literal. 0 for the labels, which send nothing.
  int id;
};

inline constexpr Control kControls[] = {
    {"titleLabel", L"STATIC", L"Tindlewick", 0x50000000, 0, 0},
    {"subtitleLabel", L"STATIC",
     L"Testnet-only wallet simulator \u2014 no real funds, seed phrases, or blockchain broadcasts", 0x50000000, 0, 0},
    {"btcButton", L"BUTTON", kAssets[0].buttonText, 0x50010000, 0, 1001},
    {"ethButton", L"BUTTON", kAssets[1].buttonText, 0x50010000, 0, 1002},
    {"solButton", L"BUTTON", kAssets[2].buttonText, 0x50010000, 0, 1003},
    {"assetLabel", L"STATIC", nullptr, 0x50000000, 0, 0},
    {"balanceLabel", L"STATIC", nullptr, 0x50000000, 0, 0},
    {"identityBox", L"EDIT", nullptr, 0x50800800, 0x200, 1010},
    {"newIdentityButton", L"BUTTON", L"New local test identity", 0x50010000, 0, 1011},
    {"recipientEdit", L"EDIT", L"Recipient: tdtest_...", 0x50810000, 0x200, 1020},
    {"amountEdit", L"EDIT", L"Amount", 0x50810000, 0x200, 1021},
    {"sendButton", L"BUTTON", L"Simulate send", 0x50010000, 0, 1022},
    {"faucetButton", L"BUTTON", nullptr, 0x50010000, 0, 1023},
    {"resetButton", L"BUTTON", L"Reset sandbox", 0x50010000, 0, 1024},
    {"activityBox", L"EDIT", nullptr, 0x50a00844, 0x200, 1030},
    {"statusLabel", L"STATIC", L"Local sandbox ready", 0x50000000, 0, 0},
};
static_assert(std::size(kControls) == kControlCount, "one row per control, in creation order");

// Where a control belongs for a client area of width x height (raised to at
// least 760 x 540), in client coordinates.
inline RECT expectedRect(Ctl control, int width, int height) {
  const int W = std::max(width, 760), H = std::max(height, 540);
  struct R { int x, y, w, h; };
  R r{};
  switch (control) {  // no default: a control without its place is a compiler warning
    case kTitle: r = {22, 18, W - 44, 38}; break;
    case kSubtitle: r = {22, 56, W - 44, 25}; break;
    case kBtc: r = {22, 92, 110, 34}; break;
    case kEth: r = {142, 92, 120, 34}; break;
    case kSol: r = {272, 92, 110, 34}; break;
    case kAsset: r = {22, 146, 360, 24}; break;
    case kBalance: r = {22, 174, 360, 58}; break;
    case kIdentity: r = {22, 248, 360, 32}; break;
    case kNewIdentity: r = {22, 290, 180, 34}; break;
    case kFaucet: r = {22, 336, 360, 36}; break;
    case kReset: r = {22, 382, 150, 34}; break;
    case kRecipient: r = {406, 146, W - 428, 32}; break;
    case kAmount: r = {406, 194, W - 428, 32}; break;
    case kSend: r = {406, 242, 160, 38}; break;
    case kActivity: r = {406, 300, W - 428, H - 364}; break;
    case kStatus: r = {22, H - 36, W - 44, 22}; break;
    case kControlCount: break;
  }
  return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
}

// ---- derived from the lists (simulator_windows.cpp) ----------------------

// Posts the control's command, as a click does, and waits until it has run.
void press(HWND main, Ctl control);

// "<amount> <symbol>", as the balance label shows it.
std::wstring shownAmount(const Asset& a, const std::string& amount);
std::wstring assetCaption(const Asset& a);    // "Bitcoin Testnet sandbox"
std::wstring faucetCaption(const Asset& a);   // "Add 0.1 tBTC test funds"
std::string faucetLine(const Asset& a);       // "Local faucet added 0.1 tBTC"

// Every asset's default balance, ordered by name as state.json lists them;
// with one asset's value replaced when name is given.
using Balances = std::vector<std::pair<std::string, std::string>>;
Balances defaultBalances();
Balances defaultBalancesWith(const std::string& name, const std::string& value);

}  // namespace e2e
