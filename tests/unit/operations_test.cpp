// The button operations (selection, send, faucet, reset) of the sandbox alone,
// seen at its view (recording_view.h): what they read, refuse, save and show,
// and in what order. The window's side of the view is in window_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/sandbox/wallet.h"
#include "tests/fakes/fake.h"
#include "tests/unit/recording_view.h"
#include "tests/unit/state_example.h"

namespace {

const std::string localAppData = "C:\\Users\\tester\\AppData\\Local";
const std::string stateFile = localAppData + "\\Tindlewick\\state.json";
// The fake clock's local time (UTC+01:00) as a log line's prefix.
const std::string stamp = "10:27:10  ";
const std::string defaultTop = "Sandbox created — no real funds or private keys are used.";
const std::string defaultBottom = "Local test balances loaded.";
const std::string sendStatus = "Test transaction added locally — nothing was broadcast";
const std::string recipientMessage =
    "Enter a Tindlewick test identity beginning with tdtest_.\n\n"
    "Real blockchain addresses are intentionally not accepted.";
const std::string amountMessage = "Enter a valid positive test amount.";
const std::string balanceMessage = "The local test balance is too low for this simulated transfer.";

using Lines = std::vector<std::string>;

Lines activity() { return state.Activity ? *state.Activity : Lines{}; }

// The view's lines and the saves, in the order they happened.
Lines viewAndSaves() {
  Lines out;
  for (const auto& c : fake::calls)
    if (c.rfind("view ", 0) == 0) out.push_back(c);
    else if (c.rfind("replaceFile " + stateFile + " ", 0) == 0) out.emplace_back("save");
  return out;
}

bool stateWritten() {
  for (const auto& c : fake::calls)
    if (c.find(stateFile) != std::string::npos &&
        (c.rfind("replaceFile ", 0) == 0 || c.rfind("writeFile ", 0) == 0))
      return true;
  return false;
}

class Operations : public ::testing::Test {
 protected:
  void SetUp() override { start(1.25); }

  // The sandbox as the simulator starts it (no file yet, Bitcoin Testnet
  // selected) with the given Bitcoin balance, saved once, so a refused
  // operation can be seen to leave the file alone.
  static void start(double bitcoin) {
    fake::reset();
    fake::env["LOCALAPPDATA"] = localAppData;
    selectedAsset = 0;
    initStatePath();
    loadState();
    (*state.Balances)["Bitcoin Testnet"] = bitcoin;
    saveState();
    fake::calls.clear();
  }
};

// Everything that a refused operation must leave as it was.
struct Snapshot {
  double btc;
  Lines log;
  std::string file, recipient, amount, status;
  std::intptr_t selected;

  static Snapshot take() {
    return {balanceOf("Bitcoin Testnet"), activity(), fake::fileBytes(stateFile),
            view::recipient, view::amount, view::status, selectedAsset};
  }
  bool operator==(const Snapshot&) const = default;
};

// ---- selection -----------------------------------------------------------------------

TEST_F(Operations, SelectingAnAssetRefreshesAndSaysSo) {
  struct Case {
    std::intptr_t index;
    const char* status;
  };
  const Case cases[] = {
      {0, "Bitcoin Testnet selected"},  // already current: refreshed and said all the same
      {1, "Ethereum Sepolia selected"},
      {2, "Solana Devnet selected"},
      {0, "Bitcoin Testnet selected"},
  };
  for (const auto& c : cases) {
    fake::calls.clear();
    selectAsset(c.index);
    EXPECT_EQ(selectedAsset, c.index);
    EXPECT_EQ(view::calls(), (Lines{"view updateUI", std::string("view setStatus ") + c.status}));
    EXPECT_EQ(activity().size(), 2u) << "no log line";
    EXPECT_FALSE(stateWritten());
  }
}

TEST_F(Operations, SelectingAnIndexOutsideTheTableDoesNothing) {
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
    start(10);
    auto own = [](std::string s) {
      const auto at = s.find("<own>");
      return at == std::string::npos ? s : s.replace(at, 5, state.Identity);
    };
    view::recipient = own(c.recipient);
    view::amount = c.amount;
    const Snapshot before = Snapshot::take();

    simulateSend();

    if (c.outcome != Outcome::Sent) {
      // The box names the rule; the focus goes to the field it is about.
      const std::string expected = c.outcome == Outcome::Recipient ? "recipient " + recipientMessage
                                   : c.outcome == Outcome::Amount  ? "amount " + amountMessage
                                                                   : "amount " + balanceMessage;
      // Both fields are read first; one refusal, and nothing after it.
      EXPECT_EQ(viewAndSaves(),
                (Lines{"view recipientText", "view amountText", "view showRefusal " + expected}));
      EXPECT_TRUE(Snapshot::take() == before) << "a refused send changes nothing";
      continue;
    }
    EXPECT_EQ(balanceOf("Bitcoin Testnet"), c.left);
    ASSERT_EQ(activity().size(), 3u);
    EXPECT_EQ(activity()[0], stamp + "Simulated send: " + own(c.logged));
    EXPECT_EQ(view::recipient, "");
    EXPECT_EQ(view::amount, "");
    EXPECT_EQ(view::status, sendStatus);
    EXPECT_EQ(fake::callsStartingWith("view showRefusal").size(), 0u);
  }
}

TEST_F(Operations, SendDebitsSavesClearsRefreshesThenSaysSoInThatOrder) {
  view::recipient = "tdtest_alice";
  view::amount = "0.5";
  simulateSend();

  EXPECT_EQ(viewAndSaves(),
            (Lines{"view recipientText", "view amountText",
                   "save", "view updateActivity",  // addActivity
                   "view clearSendFields", "view updateUI", "view setStatus " + sendStatus}));
  EXPECT_EQ(balanceOf("Bitcoin Testnet"), 0.75);
  WalletState file;
  ASSERT_TRUE(decodeState(fake::fileBytes(stateFile), file));
  EXPECT_EQ(file.Identity, state.Identity);
  EXPECT_EQ(*file.Balances, (std::map<std::string, double>{
                                {"Bitcoin Testnet", 0.75}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}}));
  EXPECT_EQ(*file.Activity,
            (Lines{stamp + "Simulated send: 0.5 tBTC to tdtest_alice", defaultTop, defaultBottom}));

  // The fields are empty now: pressing again asks for a recipient.
  fake::calls.clear();
  simulateSend();
  EXPECT_EQ(fake::callsStartingWith("view showRefusal"),
            Lines{"view showRefusal recipient " + recipientMessage});
}

TEST_F(Operations, BalanceIsComparedExactly) {
  struct Case {
    const char* label;
    double start;
    int faucetPresses;
    const char* amount;
    bool sent;
    double left;
  };
  const Case cases[] = {
      {"whole balance", 1.25, 0, "1.25", true, 0},
      {"a hair more", 1.25, 0, "1.2500001", false, 1.25},
      // 0.30000000000000004, shown as 0.3
      {"three credits", 0, 3, "0.3", true, 5.551115123125783e-17},
      // 0.9999999999999999, shown as 1
      {"ten credits", 0, 10, "1", false, 0.9999999999999999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    start(c.start);
    for (int i = 0; i < c.faucetPresses; ++i) addFaucetFunds();
    view::recipient = "tdtest_bob";
    view::amount = c.amount;
    fake::calls.clear();
    simulateSend();
    EXPECT_EQ(fake::callsStartingWith("view showRefusal"),
              c.sent ? Lines{} : Lines{"view showRefusal amount " + balanceMessage});
    EXPECT_EQ(balanceOf("Bitcoin Testnet"), c.left);
  }
}

// ---- faucet -------------------------------------------------------------------------------

TEST_F(Operations, FaucetCreditsTheSelectedAssetAndLogsIt) {
  struct Case {
    std::intptr_t select;
    const char* name;
    double after;
    const char* line;
  };
  const Case cases[] = {
      {0, "Bitcoin Testnet", 1.35, "Local faucet added 0.1 tBTC"},
      {1, "Ethereum Sepolia", 9, "Local faucet added 1 SepoliaETH"},
      {2, "Solana Devnet", 125, "Local faucet added 25 SOL-DEV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(1.25);
    selectAsset(c.select);
    view::recipient = "tdtest_kept";
    view::amount = "3";
    fake::calls.clear();
    addFaucetFunds();
    EXPECT_EQ(balanceOf(c.name), c.after);
    EXPECT_EQ(activity(), (Lines{stamp + c.line, defaultTop, defaultBottom}));
    // The fields are neither read nor touched.
    EXPECT_EQ(viewAndSaves(), (Lines{"save", "view updateActivity", "view updateUI",
                                     "view setStatus Test funds added locally"}));
    EXPECT_EQ(selectedAsset, c.select);
    EXPECT_EQ(view::recipient, "tdtest_kept");
    EXPECT_EQ(view::amount, "3");
    WalletState file;
    ASSERT_TRUE(decodeState(fake::fileBytes(stateFile), file));
    EXPECT_EQ(file.Balances->at(c.name), c.after);
    EXPECT_EQ(file.Activity->front(), stamp + c.line);
  }
}

TEST_F(Operations, FaucetCreatesAMissingBalance) {
  state.Balances->clear();
  addFaucetFunds();
  EXPECT_EQ(*state.Balances, (std::map<std::string, double>{{"Bitcoin Testnet", 0.1}}));
}

TEST_F(Operations, TwoFaucetPressesWriteTheDocumentedFile) {
  fake::setClock(2025, 3, 14, 9, 27, 5, 60);
  addFaucetFunds();
  fake::setClock(2025, 3, 14, 9, 27, 10, 60);
  addFaucetFunds();
  EXPECT_EQ(fake::fileBytes(stateFile), workedExampleFile);
}

// ---- reset -----------------------------------------------------------------------------

TEST_F(Operations, ResetStartsAFreshSandboxAndKeepsSelectionAndFields) {
  fake::randomPool = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  selectAsset(2);
  for (int i = 0; i < 45; ++i) addFaucetFunds();  // a full log of 40 lines
  EXPECT_EQ(balanceOf("Solana Devnet"), 100 + 45 * 25) << "the faucet has no cap";
  (*state.Balances)["Testcoin"] = 3;
  view::recipient = "tdtest_kept";
  view::amount = "Amount";
  const std::string oldIdentity = state.Identity;
  fake::calls.clear();

  resetSandbox();
  EXPECT_NE(state.Identity, oldIdentity);
  EXPECT_EQ(*state.Balances, (std::map<std::string, double>{
                                 {"Bitcoin Testnet", 1.25}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}}));
  EXPECT_EQ(activity(), (Lines{defaultTop, defaultBottom}));
  EXPECT_EQ(selectedAsset, 2);
  // No log line of its own: saved directly, then shown whole.
  EXPECT_EQ(viewAndSaves(), (Lines{"save", "view updateUI", "view setStatus Sandbox reset"}));
  EXPECT_EQ(view::recipient, "tdtest_kept");
  EXPECT_EQ(view::amount, "Amount");

  WalletState file;
  ASSERT_TRUE(decodeState(fake::fileBytes(stateFile), file));
  EXPECT_EQ(file.Identity, state.Identity) << "the new identity is written at once";
  EXPECT_EQ(file.Balances->count("Testcoin"), 0u);
  EXPECT_EQ(*file.Activity, (Lines{defaultTop, defaultBottom}));
  EXPECT_EQ(file.UpdatedAt, "2025-03-14T09:27:10Z");
}

}  // namespace
