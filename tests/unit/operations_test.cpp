// Showing what a rule did, and the operations that join a rule to state and
// the window, seen at the sandbox's view (recording_view.h): the order in
// which an outcome reaches the screen and the state file, what each
// operation reads, and the file it leaves. The rules themselves are in
// rules_test.cpp; the window's side of the view in window_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/sandbox/wallet.h"
#include "tests/fakes/fake.h"
#include "tests/unit/expected_texts.h"
#include "tests/unit/recording_view.h"
#include "tests/unit/state_example.h"

namespace {

const std::string localAppData = "C:\\Users\\tester\\AppData\\Local";
// Must be the very path the sandbox saves to once start has set LOCALAPPDATA: viewAndSaves picks
// out saves by this text, and savedFile reads the fake file stored under it.
const std::string stateFile = localAppData + "\\Tindlewick\\state.json";
// The fake clock's local time (UTC+01:00) as a log line's prefix.
const std::string stamp = "10:27:10  ";

using Lines = std::vector<std::string>;

// A missing log reads as an empty one, so a size check gives 0 instead of dereferencing nothing.
Lines activity() { return state.Activity ? *state.Activity : Lines{}; }

// The view's lines and the saves, in the order they happened.
Lines viewAndSaves() {
  Lines out;
  // rfind with position 0 is a prefix test. The space after the path keeps out longer names such
  // as state.json.tmp, and the written contents are reduced to the one word "save". Calls that
  // match neither prefix are dropped.
  for (const auto& c : fake::calls)
    if (c.rfind("view ", 0) == 0) out.push_back(c);
    else if (c.rfind("writeFile " + stateFile + " ", 0) == 0) out.emplace_back("save");
  return out;
}

// ASSERT_ macros need a void function, so a file that fails to decode is recorded as a failure
// here and the caller goes on with whatever was filled in.
WalletState savedFile() {
  WalletState file;
  EXPECT_TRUE(decodeState(fake::fileBytes(stateFile), file));
  return file;
}

class Operations : public ::testing::Test {
 protected:
  void SetUp() override { start(1.25); }

  // The sandbox as the simulator starts it (no file yet, Bitcoin Testnet
  // selected) with the given Bitcoin balance, saved once, so a refused
  // operation can be seen to leave the file alone.
  static void start(double bitcoin) {
    // The order matters: the reset comes first, the environment must be set before initStatePath
    // looks for the folder, and the balance goes in after loadState so that loading cannot replace
    // it.
    fake::reset();
    fake::env["LOCALAPPDATA"] = localAppData;
    // A global that outlives each test, so a selection made by an earlier test is undone here.
    selectedAsset = 0;
    initStatePath();
    loadState();
    (*state.Balances)["Bitcoin Testnet"] = bitcoin;
    saveState();
    // Drops the calls made by the setup itself, above all its save, so a test sees only what its
    // own operation did.
    fake::calls.clear();
  }
};

// ---- showing an outcome ------------------------------------------------------------------

TEST_F(Operations, AnOutcomeIsShownInOneOrder) {
  // Fault is Amount in every row, which is why the refusal row expects the word "amount" in its
  // call.
  const auto outcome = [](const char* refusal, const char* line, bool saveOnly, bool clear,
                          const char* status) {
    Outcome o;
    o.Refusal = refusal;
    o.Fault = SendField::Amount;
    o.LogLine = line;
    o.SaveOnly = saveOnly;
    o.ClearFields = clear;
    o.Status = status;
    return o;
  };
  struct Case {
    const char* what;
    Outcome shown;
    Lines seen;  // the view's calls and the saves
  };
  // The refusal row also fills the line, both flags and the status, so it shows that a refusal
  // overrides them all. The logged row with SaveOnly set expects one save, not two.
  const Case cases[] = {
      {"a refusal: its box, and nothing else", outcome("No.", "line", true, true, "status"),
       {"view showRefusal amount No."}},
      {"nothing happened", outcome("", "", false, false, ""), {}},
      {"a selection: no save", outcome("", "", false, false, "picked"),
       {"view updateUI", "view setStatus picked"}},
      {"a logged change", outcome("", "line", false, false, "credited"),
       {"save", "view updateActivity", "view updateUI", "view setStatus credited"}},
      {"a logged change needs no bare save", outcome("", "line", true, false, "credited"),
       {"save", "view updateActivity", "view updateUI", "view setStatus credited"}},
      {"a change with no line", outcome("", "", true, false, "reset"),
       {"save", "view updateUI", "view setStatus reset"}},
      {"a send", outcome("", "line", false, true, "sent"),
       {"save", "view updateActivity", "view clearSendFields", "view updateUI",
        "view setStatus sent"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from a fresh state, otherwise the log lines of earlier rows would add to the
    // count below.
    start(1.25);
    showOutcome(c.shown);
    EXPECT_EQ(viewAndSaves(), c.seen);
    const bool logged = !c.shown.LogLine.empty() && c.shown.Refusal.empty();
    // A fresh log holds two default lines, so a logged outcome makes three. The refusal row
    // carries a line too, but it must not be added.
    EXPECT_EQ(activity().size(), logged ? 3u : 2u);
    if (logged) {
      EXPECT_EQ(activity()[0], stamp + c.shown.LogLine) << "stamped with the local time";
      // Equal logs show that the new line was in place before the save, not added after it.
      EXPECT_EQ(savedFile().Activity, state.Activity);
    }
  }
}

// ---- the operations ----------------------------------------------------------------------

TEST_F(Operations, SendReadsBothFieldsFirstThenShowsTheRulesOutcome) {
  struct Case {
    const char* recipient;
    const char* amount;
    const std::string* refusal;  // nullptr: sent
  };
  // The first row has two bad fields and expects the recipient's refusal, so the recipient is
  // judged first. 1.2500001 is just above the balance of 1.25. The last row has spaces around the
  // name and a decimal comma: it is sent as 0.5 to tdtest_alice.
  const Case cases[] = {
      {"Recipient: tdtest_...", "Amount", &expected::recipientRefusal},
      {"tdtest_alice", "Amount", &expected::amountRefusal},
      {"tdtest_alice", "1.2500001", &expected::balanceRefusal},
      {" tdtest_alice ", "0,5", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    // Must come before the fields are set, because the reset puts the window's initial texts back
    // into them.
    start(1.25);
    view::recipient = c.recipient;
    view::amount = c.amount;
    const std::string file = fake::fileBytes(stateFile);

    simulateSend();

    const Lines seen = viewAndSaves();
    // Fatal on purpose: the iterator range and seen[2] below need at least three entries.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(Lines(seen.begin(), seen.begin() + 2), (Lines{"view recipientText", "view amountText"}));
    if (c.refusal != nullptr) {
      EXPECT_EQ(seen.size(), 3u);
      // Only the start of the call and the reason's text are checked, not which box is named.
      EXPECT_EQ(seen[2].rfind("view showRefusal ", 0), 0u);
      EXPECT_NE(seen[2].find(*c.refusal), std::string::npos);
      EXPECT_EQ(fake::fileBytes(stateFile), file) << "a refused send changes nothing";
      EXPECT_EQ(view::recipient, c.recipient);
      EXPECT_EQ(view::amount, c.amount);
      EXPECT_EQ(view::status, "");
      continue;
    }
    // 1.25 - 0.5 = 0.75, and all three are exact in binary, so comparing doubles with EXPECT_EQ is
    // sound.
    EXPECT_EQ(balanceOf("Bitcoin Testnet"), 0.75);
    const WalletState saved = savedFile();
    EXPECT_EQ(saved.Identity, state.Identity);
    // Comparing the whole map also shows that the other two balances are unchanged and no entry
    // was added.
    EXPECT_EQ(*saved.Balances, (std::map<std::string, double>{
                                   {"Bitcoin Testnet", 0.75}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}}));
    EXPECT_EQ(*saved.Activity, (Lines{stamp + "Simulated send: 0.5 tBTC to tdtest_alice",
                                      expected::defaultTop, expected::defaultBottom}));
    EXPECT_EQ(view::recipient, "");
    EXPECT_EQ(view::amount, "");
    EXPECT_EQ(view::status, expected::sendStatus);
  }
}

TEST_F(Operations, SelectionAndFaucetActOnTheSelectedAssetAndLeaveTheFields) {
  view::recipient = "tdtest_kept";
  view::amount = "3";
  selectAsset(2);
  EXPECT_EQ(selectedAsset, 2);
  EXPECT_EQ(view::status, "Solana Devnet selected");
  EXPECT_EQ(viewAndSaves(), (Lines{"view updateUI", "view setStatus Solana Devnet selected"}));
  // Index 3 is one past the last asset. The calls are not cleared first, so a count still at 2
  // means this selection added none.
  selectAsset(3);
  EXPECT_EQ(selectedAsset, 2);
  EXPECT_EQ(viewAndSaves().size(), 2u) << "an index outside the table shows nothing";

  fake::calls.clear();
  addFaucetFunds();
  // The default 100 plus the faucet's 25.
  EXPECT_EQ(balanceOf("Solana Devnet"), 125);
  EXPECT_EQ(savedFile().Balances->at("Solana Devnet"), 125);
  EXPECT_EQ(savedFile().Activity->front(), stamp + "Local faucet added 25 SOL-DEV");
  EXPECT_EQ(view::status, expected::faucetStatus);
  EXPECT_EQ(fake::callsStartingWith("view recipientText").size(), 0u) << "the fields are not read";
  EXPECT_EQ(view::recipient, "tdtest_kept");
  EXPECT_EQ(view::amount, "3");
}

// The file is compared byte for byte, so the result depends on the clock as well as the balances.
// The presses are five seconds apart, at 09:27:05 and 09:27:10 UTC, with local time 60 minutes
// ahead.
TEST_F(Operations, TwoFaucetPressesWriteTheDocumentedFile) {
  fake::setClock(2025, 3, 14, 9, 27, 5, 60);
  addFaucetFunds();
  fake::setClock(2025, 3, 14, 9, 27, 10, 60);
  addFaucetFunds();
  EXPECT_EQ(fake::fileBytes(stateFile), workedExampleFile);
}

TEST_F(Operations, NewIdentityIsLoggedAndSavedAtOnce) {
  fake::randomPool = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const std::string oldIdentity = state.Identity;
  newIdentityCommand();
  EXPECT_NE(state.Identity, oldIdentity);
  // Read back from the file without any further save, so the command itself must have written both
  // the identity and its log line.
  const WalletState saved = savedFile();
  EXPECT_EQ(saved.Identity, state.Identity);
  EXPECT_EQ(*saved.Activity,
            (Lines{stamp + expected::identityLine, expected::defaultTop, expected::defaultBottom}));
  EXPECT_EQ(view::status, expected::identityStatus);
}

TEST_F(Operations, ResetStartsAFreshSandboxAndKeepsSelectionAndFields) {
  fake::randomPool = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  selectAsset(2);
  // These presses also raise the Solana balance to 100 + 45 * 25 = 1225, so the 100 expected after
  // the reset cannot be a leftover.
  for (int i = 0; i < 45; ++i) addFaucetFunds();  // a full log of 40 lines
  (*state.Balances)["Testcoin"] = 3;
  view::recipient = "tdtest_kept";
  view::amount = "Amount";
  const std::string oldIdentity = state.Identity;
  fake::calls.clear();

  resetSandbox();
  EXPECT_NE(state.Identity, oldIdentity);
  EXPECT_EQ(*state.Balances, (std::map<std::string, double>{
                                 {"Bitcoin Testnet", 1.25}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}}));
  EXPECT_EQ(activity(), (Lines{expected::defaultTop, expected::defaultBottom}));
  EXPECT_EQ(selectedAsset, 2);
  EXPECT_EQ(view::status, expected::resetStatus);
  EXPECT_EQ(view::recipient, "tdtest_kept");
  EXPECT_EQ(view::amount, "Amount");

  const WalletState saved = savedFile();
  EXPECT_EQ(saved.Identity, state.Identity) << "the new identity is written at once";
  // Testcoin is not among the default balances, so a reset that only overwrote the known entries
  // would leave it behind.
  EXPECT_EQ(saved.Balances->count("Testcoin"), 0u);
  EXPECT_EQ(*saved.Activity, (Lines{expected::defaultTop, expected::defaultBottom}));
  // The file's time is in UTC, one hour behind the local time used in log lines.
  EXPECT_EQ(saved.UpdatedAt, "2025-03-14T09:27:10Z");
}

}  // namespace
