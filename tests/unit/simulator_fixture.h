// The simulator opened against the fake Windows layer: fresh globals, a
// LOCALAPPDATA to keep state.json in, and runSimulator run with an empty
// message queue, so its loop ends at once and leaves the window open for the
// test to drive through the real wndProc.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/sandbox/wallet.h"
#include "app/window/window.h"
#include "tests/fakes/fake_windows.h"
#include "tests/unit/expected_texts.h"

namespace sim {

inline const std::string localAppData = "C:\\Users\\tester\\AppData\\Local";
inline const std::string stateFile = "C:\\Users\\tester\\AppData\\Local\\Tindlewick\\state.json";
// The first identity the fake random source gives.
inline const std::string firstIdentity = "tdtest_local_4f1c9a07e2b85d3160ab";
// The fake clock's local time (UTC+01:00) as a log line's prefix.
inline const std::string stamp = "10:27:10  ";
constexpr win::Handle mainHandle = 0x10001;
constexpr win::Handle stockFont = fake::stockObject(17);
constexpr win::Handle firstFont = 0x20001;   // titleFont when CreateFontW works
constexpr win::Handle secondFont = 0x20002;  // balanceFont

inline win::Handle* const controls[16] = {
    &titleLabel,   &subtitleLabel,     &btcButton,     &ethButton,  &solButton,  &assetLabel,
    &balanceLabel, &identityBox,       &newIdentityButton, &recipientEdit, &amountEdit,
    &sendButton,   &faucetButton,      &resetButton,   &activityBox, &statusLabel};

inline void clearGlobals() {
  state = WalletState{};
  statePath.clear();
  selectedAsset = 0;
  setAsideStateFile = false;
  mainWindow = 0;
  for (auto* c : controls) *c = 0;
  titleFont = balanceFont = 0;
  lastFocus = 0;
}

// Index of the first call that contains part, or -1.
inline int callWith(const std::string& part) {
  for (std::size_t i = 0; i < fake::calls.size(); ++i)
    if (fake::calls[i].find(part) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// Whether anything was written to the state file.
inline bool stateWritten() {
  for (const auto& c : fake::calls)
    if (c.rfind("writeFile ", 0) == 0 && c.find(stateFile) != std::string::npos)
      return true;
  return false;
}

inline std::string text(win::Handle window) { return fake::windowText(window); }

// What the user types: the field's text changes without any call of ours.
inline void type(win::Handle field, const std::string& s) {
  fake::findWindow(field)->text = fake::utf16(s);
}

inline std::intptr_t command(std::uintptr_t wParam) {
  return wndProc(mainWindow, win::WM_COMMAND, wParam, 0);
}

inline std::vector<std::string> activity() {
  return state.Activity ? *state.Activity : std::vector<std::string>{};
}

class Simulator : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  // A clean fake system and simulator, not yet started.
  static void fresh() {
    // The last test's window may still be open: its annotations go with it.
    endAccessibility();
    fake::reset();
    clearGlobals();
    fake::env["LOCALAPPDATA"] = localAppData;
  }
  // Starts the simulator; its window stays open.
  static void open() {
    ASSERT_EQ(runSimulator(), 0);
    ASSERT_EQ(mainWindow, mainHandle);
  }
};

}  // namespace sim
