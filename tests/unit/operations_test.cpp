// The button operations (selection, send, faucet, reset), pressed through
// the real wndProc against the fake Windows layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/unit/simulator_fixture.h"
#include "tests/unit/state_example.h"

namespace sim {
namespace {

class Operations : public Simulator {
 protected:
  // The window open on Bitcoin Testnet with the given balance, already saved
  // once, so a refused operation can be seen to leave the file alone.
  static void openWithBitcoin(double balance) {
    open();
    (*state.Balances)["Bitcoin Testnet"] = balance;
    saveState();
    updateUI();
    fake::calls.clear();
  }

  static void press(std::uint32_t id, int times = 1) {
    for (int i = 0; i < times; ++i) command(id);
  }
};

// Everything that a refused operation must leave as it was.
struct Snapshot {
  double btc;
  std::vector<std::string> log;
  std::string file, recipient, amount, status, balanceShown;

  static Snapshot take() {
    return {balanceOf("Bitcoin Testnet"), activity(),      fake::fileBytes(stateFile),
            text(recipientEdit),          text(amountEdit), text(statusLabel),
            text(balanceLabel)};
  }
  bool operator==(const Snapshot&) const = default;
};

// ---- selection -----------------------------------------------------------------------

TEST_F(Operations, SelectingAnAssetRefreshesAndSaysSo) {
  struct Case {
    std::intptr_t index;
    const char* asset;
    const char* balance;
    const char* status;
  };
  const Case cases[] = {
      {0, "Bitcoin Testnet sandbox", "1.25 tBTC", "Bitcoin Testnet selected"},  // already current
      {1, "Ethereum Sepolia sandbox", "8 SepoliaETH", "Ethereum Sepolia selected"},
      {2, "Solana Devnet sandbox", "100 SOL-DEV", "Solana Devnet selected"},
  };
  open();
  for (const auto& c : cases) {
    fake::calls.clear();
    selectAsset(c.index);
    EXPECT_EQ(selectedAsset, c.index);
    EXPECT_EQ(text(assetLabel), c.asset);
    EXPECT_EQ(text(balanceLabel), c.balance);
    EXPECT_EQ(text(statusLabel), c.status);
    EXPECT_EQ(fake::calls.back(), "SetWindowTextW 0x10011 " + std::string(c.status));
    EXPECT_EQ(activity().size(), 2u) << "no log line";
    EXPECT_FALSE(stateWritten());
  }
}

TEST_F(Operations, SelectingAnIndexOutsideTheTableDoesNothing) {
  open();
  selectAsset(1);
  const std::intptr_t outside[] = {-1, 3, 100, std::numeric_limits<std::intptr_t>::min(),
                                   std::numeric_limits<std::intptr_t>::max()};
  for (auto index : outside) {
    fake::calls.clear();
    selectAsset(index);
    EXPECT_EQ(selectedAsset, 1) << index;
    EXPECT_TRUE(fake::calls.empty()) << index;
  }
}

// ---- simulated send -----------------------------------------------------------------

enum class Outcome { Sent, Recipient, Amount, Balance };

TEST_F(Operations, SendChecksRecipientThenAmountThenBalance) {
  struct Case {
    const char* recipient;  // "<own>" is the wallet's own identity
    const char* amount;
    Outcome outcome;
    const char* logged;     // the amount and recipient as the log line shows them
    double left;            // of 10 tBTC
  };
  const Case cases[] = {
      // Recipient rule.
      {"Recipient: tdtest_...", "1", Outcome::Recipient, "", 10},
      {"  TDTEST_Bob  ", "1", Outcome::Sent, "1 tBTC to TDTEST_Bob", 9},
      {"\t\xC2\xA0tdtest_nbsp\xE3\x80\x80\r\n", "1", Outcome::Sent, "1 tBTC to tdtest_nbsp", 9},
      {"tdtest_", "1", Outcome::Sent, "1 tBTC to tdtest_", 9},
      {"<own>", "1", Outcome::Sent, "1 tBTC to <own>", 9},
      {"", "1", Outcome::Recipient, "", 10},
      {"   ", "1", Outcome::Recipient, "", 10},
      {"tdtest", "1", Outcome::Recipient, "", 10},
      {" xtdtest_a", "1", Outcome::Recipient, "", 10},
      {"tb1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh", "1", Outcome::Recipient, "", 10},
      {"Recipient: tdtest_...", "Amount", Outcome::Recipient, "", 10},  // the first rule only
      // Amount rule.
      {"tdtest_bob", "1,5", Outcome::Sent, "1.5 tBTC to tdtest_bob", 8.5},
      {"tdtest_bob", "1,000.50", Outcome::Amount, "", 10},
      {"tdtest_bob", " 2 ", Outcome::Sent, "2 tBTC to tdtest_bob", 8},
      {"tdtest_bob", "1e400", Outcome::Amount, "", 10},
      {"tdtest_bob", "NaN", Outcome::Amount, "", 10},
      {"tdtest_bob", "0", Outcome::Amount, "", 10},
      {"tdtest_bob", "-0", Outcome::Amount, "", 10},
      {"tdtest_bob", "-2", Outcome::Amount, "", 10},
      {"tdtest_bob", "-inf", Outcome::Amount, "", 10},
      {"tdtest_bob", "Amount", Outcome::Amount, "", 10},
      {"tdtest_bob", "", Outcome::Amount, "", 10},
      {"tdtest_bob", "2 tBTC", Outcome::Amount, "", 10},
      {"tdtest_bob", "inf", Outcome::Balance, "", 10},
      {"tdtest_bob", "Infinity", Outcome::Balance, "", 10},
      {"tdtest_bob", "10.000000000000002", Outcome::Balance, "", 10},
      {"tdtest_bob", "5e-324", Outcome::Sent, "4.9406565e-324 tBTC to tdtest_bob", 10},
      {"tdtest_bob", "0.123456789", Outcome::Sent, "0.12345679 tBTC to tdtest_bob", 10 - 0.123456789},
      {"tdtest_bob", "1e-5", Outcome::Sent, "1e-05 tBTC to tdtest_bob", 10 - 1e-5},
      {"tdtest_bob", "10", Outcome::Sent, "10 tBTC to tdtest_bob", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("recipient '") + c.recipient + "' amount '" + c.amount + "'");
    fresh();
    openWithBitcoin(10);
    auto own = [](std::string s) {
      const auto at = s.find("<own>");
      return at == std::string::npos ? s : s.replace(at, 5, state.Identity);
    };
    type(recipientEdit, own(c.recipient));
    type(amountEdit, c.amount);
    const Snapshot before = Snapshot::take();

    EXPECT_EQ(command(1022), 0);

    if (c.outcome != Outcome::Sent) {
      ASSERT_EQ(fake::boxes.size(), 1u);
      const std::string expected = c.outcome == Outcome::Recipient ? recipientMessage
                                   : c.outcome == Outcome::Amount  ? amountMessage
                                                                   : balanceMessage;
      EXPECT_EQ(fake::utf8(fake::boxes[0].text), expected);
      EXPECT_EQ(fake::utf8(fake::boxes[0].caption), "Tindlewick Testnet");
      EXPECT_EQ(fake::boxes[0].flags, 0x30u);
      EXPECT_EQ(fake::boxes[0].owner, mainHandle);
      EXPECT_TRUE(Snapshot::take() == before) << "a refused send changes nothing";
      EXPECT_EQ(callWith("SetWindowTextW"), -1);
      EXPECT_FALSE(stateWritten());
      continue;
    }
    EXPECT_TRUE(fake::boxes.empty());
    EXPECT_EQ(balanceOf("Bitcoin Testnet"), c.left);
    ASSERT_EQ(activity().size(), 3u);
    EXPECT_EQ(activity()[0], stamp + "Simulated send: " + own(c.logged));
    EXPECT_EQ(text(recipientEdit), "");
    EXPECT_EQ(text(amountEdit), "");
    EXPECT_EQ(text(statusLabel), sendStatus);
  }
}

TEST_F(Operations, SendDebitsSavesClearsRefreshesThenSaysSoInThatOrder) {
  openWithBitcoin(1.25);
  type(recipientEdit, "tdtest_alice");
  type(amountEdit, "0.5");
  command(1022);

  const int steps[] = {callWith(stateFile + " mode="),  // the state file written
                       callWith("SetWindowTextW 0x1000b "),  // recipient cleared
                       callWith("SetWindowTextW 0x1000c "),  // amount cleared
                       callWith("SetWindowTextW 0x10008 0.75 tBTC"),
                       callWith("SetWindowTextW 0x10011 " + sendStatus)};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_GE(steps[i], 0) << i;
    if (i > 0) EXPECT_LT(steps[i - 1], steps[i]) << i;
  }
  EXPECT_EQ(text(balanceLabel), "0.75 tBTC");
  EXPECT_EQ(text(activityBox), stamp + "Simulated send: 0.5 tBTC to tdtest_alice\r\n" + defaultTop +
                                  "\r\n" + defaultBottom);

  WalletState file;
  ASSERT_TRUE(decodeState(fake::fileBytes(stateFile), file));
  EXPECT_EQ(file.Identity, state.Identity);
  EXPECT_EQ(*file.Balances, (std::map<std::string, double>{
                                {"Bitcoin Testnet", 0.75}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}}));
  EXPECT_EQ(*file.Activity, (std::vector<std::string>{stamp + "Simulated send: 0.5 tBTC to tdtest_alice",
                                                      defaultTop, defaultBottom}));

  // The fields are empty now: pressing again asks for a recipient.
  fake::calls.clear();
  command(1022);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::utf8(fake::boxes[0].text), recipientMessage);
}

TEST_F(Operations, BalanceIsComparedExactly) {
  struct Case {
    const char* label;
    double start;
    int faucetPresses;
    const char* shownBefore;
    const char* amount;
    bool sent;
    double left;
    const char* shownAfter;
  };
  const Case cases[] = {
      {"whole balance", 1.25, 0, "1.25 tBTC", "1.25", true, 0, "0 tBTC"},
      {"a hair more", 1.25, 0, "1.25 tBTC", "1.2500001", false, 1.25, "1.25 tBTC"},
      {"three credits", 0, 3, "0.3 tBTC", "0.3", true, 5.551115123125783e-17, "5.5511151e-17 tBTC"},
      {"ten credits", 0, 10, "1 tBTC", "1", false, 0.9999999999999999, "1 tBTC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fresh();
    openWithBitcoin(c.start);
    press(1023, c.faucetPresses);
    EXPECT_EQ(text(balanceLabel), c.shownBefore);
    type(recipientEdit, "tdtest_bob");
    type(amountEdit, c.amount);
    fake::boxes.clear();
    command(1022);
    EXPECT_EQ(fake::boxes.empty(), c.sent);
    if (!c.sent) EXPECT_EQ(fake::utf8(fake::boxes[0].text), balanceMessage);
    EXPECT_EQ(balanceOf("Bitcoin Testnet"), c.left);
    EXPECT_EQ(text(balanceLabel), c.shownAfter);
  }
}

// ---- faucet -------------------------------------------------------------------------------

TEST_F(Operations, FaucetCreditsTheSelectedAssetAndLogsIt) {
  struct Case {
    std::uint32_t select;
    const char* name;
    double after;
    const char* shown;
    const char* line;
  };
  const Case cases[] = {
      {1001, "Bitcoin Testnet", 1.35, "1.35 tBTC", "Local faucet added 0.1 tBTC"},
      {1002, "Ethereum Sepolia", 9, "9 SepoliaETH", "Local faucet added 1 SepoliaETH"},
      {1003, "Solana Devnet", 125, "125 SOL-DEV", "Local faucet added 25 SOL-DEV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    open();
    press(c.select);
    type(recipientEdit, "tdtest_kept");
    type(amountEdit, "3");
    const std::intptr_t selected = selectedAsset;
    fake::calls.clear();
    press(1023);
    EXPECT_EQ(balanceOf(c.name), c.after);
    EXPECT_EQ(text(balanceLabel), c.shown);
    EXPECT_EQ(activity(), (std::vector<std::string>{stamp + c.line, defaultTop, defaultBottom}));
    EXPECT_EQ(text(statusLabel), "Test funds added locally");
    EXPECT_EQ(selectedAsset, selected);
    EXPECT_EQ(text(recipientEdit), "tdtest_kept");
    EXPECT_EQ(text(amountEdit), "3");
    WalletState file;
    ASSERT_TRUE(decodeState(fake::fileBytes(stateFile), file));
    EXPECT_EQ(file.Balances->at(c.name), c.after);
    EXPECT_EQ(file.Activity->front(), stamp + c.line);
  }
}

TEST_F(Operations, FaucetCreatesAMissingBalance) {
  open();
  state.Balances->clear();
  press(1023);
  EXPECT_EQ(*state.Balances, (std::map<std::string, double>{{"Bitcoin Testnet", 0.1}}));
  EXPECT_EQ(text(balanceLabel), "0.1 tBTC");
}

TEST_F(Operations, TwoFaucetPressesWriteTheDocumentedFile) {
  open();
  fake::setClock(2025, 3, 14, 9, 27, 5, 60);
  press(1023);
  fake::setClock(2025, 3, 14, 9, 27, 10, 60);
  press(1023);
  EXPECT_EQ(fake::fileBytes(stateFile), workedExampleFile);
  EXPECT_EQ(text(balanceLabel), "1.45 tBTC");
}

// ---- reset -----------------------------------------------------------------------------

TEST_F(Operations, ResetStartsAFreshSandboxAndKeepsSelectionAndFields) {
  fake::randomPool = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  open();
  press(1003);
  press(1023, 45);  // a full log of 40 lines
  (*state.Balances)["Testcoin"] = 3;
  type(recipientEdit, "tdtest_kept");
  type(amountEdit, "Amount");
  const std::string oldIdentity = state.Identity;
  fake::calls.clear();

  press(1024);
  EXPECT_NE(state.Identity, oldIdentity);
  EXPECT_EQ(*state.Balances, (std::map<std::string, double>{
                                 {"Bitcoin Testnet", 1.25}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}}));
  EXPECT_EQ(activity(), (std::vector<std::string>{defaultTop, defaultBottom}));
  EXPECT_EQ(selectedAsset, 2);
  EXPECT_EQ(text(assetLabel), "Solana Devnet sandbox");
  EXPECT_EQ(text(balanceLabel), "100 SOL-DEV");
  EXPECT_EQ(text(identityBox), state.Identity);
  EXPECT_EQ(text(activityBox), defaultTop + "\r\n" + defaultBottom);
  EXPECT_EQ(text(statusLabel), "Sandbox reset");
  EXPECT_EQ(text(recipientEdit), "tdtest_kept");
  EXPECT_EQ(text(amountEdit), "Amount");

  WalletState file;
  ASSERT_TRUE(decodeState(fake::fileBytes(stateFile), file));
  EXPECT_EQ(file.Identity, state.Identity) << "the new identity is written at once";
  EXPECT_EQ(file.Balances->count("Testcoin"), 0u);
  EXPECT_EQ(*file.Activity, (std::vector<std::string>{defaultTop, defaultBottom}));
  EXPECT_EQ(file.UpdatedAt, "2025-03-14T09:27:10Z");
}

}  // namespace
}  // namespace sim
