// The rules behind the buttons, over plain records: what each changes and
// what it says it did. No fakes and no process-wide values; showing an
// outcome is in operations_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/sandbox/wallet.h"
#include "tests/unit/expected_texts.h"

// Runs the rule functions on plain wallet records and checks what comes back and what became of
// the record. Expected outcomes come from refusal and done, which start from a default Outcome and
// set the fields a case names. Starting records come from sandbox or are written out in the test,
// and same compares a record with a copy or with the record it should have become. When two
// outcomes differ, gtest prints both through PrintTo, which stands outside the unnamed namespace
// so that argument-dependent lookup can find it beside Outcome.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "{refusal '" << o.Refusal << "' fault "
      << (o.Fault == SendField::Recipient ? "recipient" : "amount") << ", line '" << o.LogLine
      << "', saveOnly " << o.SaveOnly << ", clear " << o.ClearFields << ", status '" << o.Status
      << "'}";
}

namespace {

using Balances = std::map<std::string, double>;
using Lines = std::vector<std::string>;

// The send table spells this text out again as a recipient, so the two must stay equal for that
// row to test a send to the wallet's own identity.
const std::string ownIdentity = "tdtest_local_0123456789abcdef0123";

// Bitcoin is the one balance a caller picks. The SepoliaETH rows of the send table count on the 8
// set here, as in 8 - 2.5 = 5.5.
WalletState sandbox(double bitcoin) {
  return {ownIdentity,
          Balances{{"Bitcoin Testnet", bitcoin}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}},
          Lines{expected::defaultTop, expected::defaultBottom}, "2025-03-14T09:27:05Z"};
}

// Balances and Activity compare as optionals, so an absent map differs from an empty one, and
// amounts must match exactly, with no tolerance.
bool same(const WalletState& a, const WalletState& b) {
  return a.Identity == b.Identity && a.Balances == b.Balances && a.Activity == b.Activity &&
         a.UpdatedAt == b.UpdatedAt;
}

// Everything but the text and the field keeps the default of Outcome, so a refusal is expected to
// carry no log line or status of its own.
Outcome refusal(const std::string& text, SendField fault) {
  Outcome o;
  o.Refusal = text;
  o.Fault = fault;
  return o;
}

// The defaults describe a success that shows a status and nothing more. In these tests clear is
// set for a send alone and saveOnly for the reset alone.
Outcome done(const std::string& status, const std::string& line = "", bool clear = false,
             bool saveOnly = false) {
  Outcome o;
  o.LogLine = line;
  o.ClearFields = clear;
  o.SaveOnly = saveOnly;
  o.Status = status;
  return o;
}

// ---- selection ---------------------------------------------------------------------

TEST(Rules, SelectionMovesTheIndexOnlyWithinTheAssets) {
  // The two extremes catch an index that is narrowed before its range is checked: the low 32 bits
  // of the 64-bit minimum are 0, which would pass as the first asset.
  constexpr auto lowest = std::numeric_limits<std::intptr_t>::min();
  constexpr auto highest = std::numeric_limits<std::intptr_t>::max();
  struct Case {
    // The out-of-range rows start from 1, not 0, so a wrong fallback to the first asset shows as a
    // changed index.
    std::intptr_t from, index, after;
    const char* status;  // "": nothing happened
  };
  const Case cases[] = {
      {1, 0, 0, "Bitcoin Testnet selected"},
      {0, 0, 0, "Bitcoin Testnet selected"},  // already current: said all the same
      {0, 1, 1, "Ethereum Sepolia selected"},
      {0, 2, 2, "Solana Devnet selected"},
      {1, -1, 1, ""},
      {1, 3, 1, ""},
      {1, 100, 1, ""},
      {1, lowest, 1, ""},
      {1, highest, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    std::intptr_t selected = c.from;
    const Outcome o = selectRule(selected, c.index);
    EXPECT_EQ(selected, c.after);
    // An empty status stands for a wholly default Outcome, so an index out of range is ignored
    // silently and is not reported as a refusal.
    EXPECT_EQ(o, *c.status ? done(c.status) : Outcome{}) << "no log line, no save";
  }
}

// ---- simulated send ----------------------------------------------------------------------

enum class Verdict { Sent, Recipient, Amount, Balance };

TEST(Rules, SendChecksRecipientThenAmountThenBalance) {
  struct Case {
    const char* recipient;  // as typed
    const char* amount;
    Verdict verdict;
    const char* logged;  // the amount and recipient as the log line shows them
    // Compared exactly. Where the difference has no short decimal form, the row writes the
    // subtraction itself, as in 10 - 0.123456789, to get the same rounding as the rule.
    double left;         // of the asset's balance (tBTC 10, SepoliaETH 8)
    std::size_t asset = 0;
  };
  // The log shows a shortened amount while the balance loses the full one: 0.123456789 is logged
  // as 0.12345679. A single comma is a decimal point, so 1,5 leaves 8.5, but 1,000.50 is refused.
  // Infinity passes the amount rule and fails on the balance. Sending 5e-324 succeeds and leaves
  // 10, because the difference is far below the precision of a double near 10.
  const Case cases[] = {
      // Recipient rule.
      {"Recipient: tdtest_...", "1", Verdict::Recipient, "", 10},
      {"  TDTEST_Bob  ", "1", Verdict::Sent, "1 tBTC to TDTEST_Bob", 9},
      {"\t\xC2\xA0tdtest_nbsp\xE3\x80\x80\r\n", "1", Verdict::Sent, "1 tBTC to tdtest_nbsp", 9},
      {"tdtest_", "1", Verdict::Sent, "1 tBTC to tdtest_", 9},
      {"tdtest_local_0123456789abcdef0123", "1", Verdict::Sent,  // the wallet's own
       "1 tBTC to tdtest_local_0123456789abcdef0123", 9},
      {"", "1", Verdict::Recipient, "", 10},
      {"   ", "1", Verdict::Recipient, "", 10},
      {"tdtest", "1", Verdict::Recipient, "", 10},
      {" xtdtest_a", "1", Verdict::Recipient, "", 10},
      {"tb1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh", "1", Verdict::Recipient, "", 10},
      {"Recipient: tdtest_...", "Amount", Verdict::Recipient, "", 10},  // the first rule only
      // Amount rule.
      {"tdtest_bob", "1,5", Verdict::Sent, "1.5 tBTC to tdtest_bob", 8.5},
      {"tdtest_bob", "1,000.50", Verdict::Amount, "", 10},
      {"tdtest_bob", " 2 ", Verdict::Sent, "2 tBTC to tdtest_bob", 8},
      {"tdtest_bob", "+2", Verdict::Sent, "2 tBTC to tdtest_bob", 8},
      {"tdtest_bob", "1e1", Verdict::Sent, "10 tBTC to tdtest_bob", 0},
      {"tdtest_bob", "2e-1", Verdict::Sent, "0.2 tBTC to tdtest_bob", 9.8},
      {"tdtest_bob", "1e400", Verdict::Amount, "", 10},
      {"tdtest_bob", "NaN", Verdict::Amount, "", 10},
      {"tdtest_bob", "0", Verdict::Amount, "", 10},
      {"tdtest_bob", "-0", Verdict::Amount, "", 10},
      {"tdtest_bob", "-2", Verdict::Amount, "", 10},
      {"tdtest_bob", "-inf", Verdict::Amount, "", 10},
      {"tdtest_bob", "Amount", Verdict::Amount, "", 10},
      {"tdtest_bob", "", Verdict::Amount, "", 10},
      {"tdtest_bob", "2 tBTC", Verdict::Amount, "", 10},
      // Balance rule.
      {"tdtest_bob", "inf", Verdict::Balance, "", 10},
      {"tdtest_bob", "Infinity", Verdict::Balance, "", 10},
      {"tdtest_bob", "10.000000000000002", Verdict::Balance, "", 10},
      {"tdtest_bob", "5e-324", Verdict::Sent, "4.9406565e-324 tBTC to tdtest_bob", 10},
      {"tdtest_bob", "0.123456789", Verdict::Sent, "0.12345679 tBTC to tdtest_bob", 10 - 0.123456789},
      {"tdtest_bob", "1e-5", Verdict::Sent, "1e-05 tBTC to tdtest_bob", 10 - 1e-5},
      {"tdtest_bob", "10", Verdict::Sent, "10 tBTC to tdtest_bob", 0},
      // The selected asset's balance and symbol.
      {"tdtest_bob", "2.5", Verdict::Sent, "2.5 SepoliaETH to tdtest_bob", 5.5, 1},
      {"tdtest_bob", "9", Verdict::Balance, "", 8, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("recipient '") + c.recipient + "' amount '" + c.amount + "'");
    WalletState record = sandbox(10);
    const WalletState before = record;
    const testAsset& asset = assets[c.asset];

    // The recipient and amount go in just as typed, so trimming and number parsing are part of
    // what is tested here.
    const Outcome o = sendRule(record, asset, c.recipient, c.amount);

    switch (c.verdict) {
      case Verdict::Recipient:
        EXPECT_EQ(o, refusal(expected::recipientRefusal, SendField::Recipient));
        break;
      case Verdict::Amount:
        EXPECT_EQ(o, refusal(expected::amountRefusal, SendField::Amount));
        break;
      case Verdict::Balance:
        // A balance refusal blames the amount field, as an amount refusal does; the text alone
        // tells the two apart.
        EXPECT_EQ(o, refusal(expected::balanceRefusal, SendField::Amount));
        break;
      case Verdict::Sent:
        // The expected line has no time prefix. The final true asks for the input fields to be
        // cleared, which no refusal does.
        EXPECT_EQ(o, done(expected::sendStatus, std::string("Simulated send: ") + c.logged, true));
        break;
    }
    // Starting from the old map proves that the other assets are untouched. In a refused row left
    // repeats the starting balance, so the expected map equals the old one.
    Balances balances = *before.Balances;
    balances[asset.name] = c.left;
    EXPECT_EQ(*record.Balances, balances);
    // The line is logged when the outcome is shown; the rule logs nothing.
    EXPECT_EQ(record.Activity, before.Activity);
    EXPECT_EQ(record.Identity, before.Identity);
    // This adds the time stamp to the checks above. A sent row makes no claim about UpdatedAt.
    if (c.verdict != Verdict::Sent) {
      EXPECT_TRUE(same(record, before)) << "a refusal changes nothing";
    }
  }
}

TEST(Rules, SendComparesTheBalanceExactly) {
  struct Case {
    const char* label;
    std::optional<Balances> start;
    // Credits go through faucetRule and are not written as a starting sum, so the balance carries
    // the rounding error of repeated addition.
    int faucetCredits;
    const char* amount;
    bool sent;
    std::optional<Balances> after;
  };
  // The stored double decides, not its displayed form. Three credits of 0.1 make slightly more
  // than 0.3, so 0.3 can be sent and about 5.55e-17 stays behind. Ten credits fall just short of
  // 1, so sending 1 is refused although the balance is shown as 1.
  const Case cases[] = {
      {"whole balance", Balances{{"Bitcoin Testnet", 1.25}}, 0, "1.25", true,
       Balances{{"Bitcoin Testnet", 0}}},
      {"a hair more", Balances{{"Bitcoin Testnet", 1.25}}, 0, "1.2500001", false,
       Balances{{"Bitcoin Testnet", 1.25}}},
      // 0.30000000000000004, shown as 0.3
      {"three credits", Balances{}, 3, "0.3", true, Balances{{"Bitcoin Testnet", 5.551115123125783e-17}}},
      // 0.9999999999999999, shown as 1
      {"ten credits", Balances{}, 10, "1", false, Balances{{"Bitcoin Testnet", 0.9999999999999999}}},
      // A missing balance is 0, and a refusal does not add it.
      {"no entry for the asset", Balances{{"Solana Devnet", 100}}, 0, "1", false,
       Balances{{"Solana Devnet", 100}}},
      {"no balances at all", std::nullopt, 0, "1", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WalletState record{ownIdentity, c.start, Lines{}, ""};
    for (int i = 0; i < c.faucetCredits; ++i) faucetRule(record, assets[0]);
    const Outcome o = sendRule(record, assets[0], "tdtest_bob", c.amount);
    EXPECT_EQ(o.Refusal.empty(), c.sent);
    // Comparing the optionals also shows that a refused send does not turn absent balances into an
    // empty map.
    EXPECT_EQ(record.Balances, c.after);
  }
}

// ---- faucet, reset, new identity --------------------------------------------------------

TEST(Rules, FaucetCreditsTheAssetAndCreatesAMissingBalance) {
  struct Case {
    std::size_t asset;
    std::optional<Balances> start;
    // Not optional, unlike start: a credit leaves a map behind even when there was none before.
    Balances after;
    const char* line;
  };
  const Balances fresh{{"Bitcoin Testnet", 1.25}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}};
  const Case cases[] = {
      {0, fresh, {{"Bitcoin Testnet", 1.35}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}},
       "Local faucet added 0.1 tBTC"},
      {1, fresh, {{"Bitcoin Testnet", 1.25}, {"Ethereum Sepolia", 9}, {"Solana Devnet", 100}},
       "Local faucet added 1 SepoliaETH"},
      {2, fresh, {{"Bitcoin Testnet", 1.25}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 125}},
       "Local faucet added 25 SOL-DEV"},
      {2, Balances{{"Solana Devnet", 1e6}}, {{"Solana Devnet", 1e6 + 25}},  // no cap
       "Local faucet added 25 SOL-DEV"},
      {0, Balances{}, {{"Bitcoin Testnet", 0.1}}, "Local faucet added 0.1 tBTC"},
      {0, std::nullopt, {{"Bitcoin Testnet", 0.1}}, "Local faucet added 0.1 tBTC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The single older line and the known identity make it visible if the rule logs by itself or
    // touches more than the balance.
    WalletState record{ownIdentity, c.start, Lines{"older"}, "stamp"};
    EXPECT_EQ(faucetRule(record, assets[c.asset]), done(expected::faucetStatus, c.line));
    EXPECT_EQ(record.Balances, c.after);
    EXPECT_EQ(record.Activity, Lines{"older"});
    EXPECT_EQ(record.Identity, ownIdentity);
  }
}

TEST(Rules, ResetAndNewIdentityTakeWhatTheCallerMade) {
  // The reset replaces the whole record, unknown assets and a full log too,
  // and saves with no line of its own.
  WalletState record{ownIdentity, Balances{{"Bitcoin Testnet", 3}, {"Testcoin", 7}},
                     Lines(40, "12:00:00  Local faucet added 0.1 tBTC"), "2025-03-14T09:27:05Z"};
  // The caller supplies the new record and identity, so neither rule needs a clock or a random
  // source and the results can be compared exactly.
  const WalletState fresh{"tdtest_local_fresh", Balances{{"Bitcoin Testnet", 1.25}},
                          Lines{expected::defaultTop, expected::defaultBottom}, ""};
  // The last argument sets SaveOnly, which goes with the empty log line: the reset has to be saved
  // although it logs nothing.
  EXPECT_EQ(resetRule(record, fresh), done(expected::resetStatus, "", false, true));
  EXPECT_TRUE(same(record, fresh));

  // A new identity changes the identity only, and is logged.
  record = sandbox(1.25);
  const WalletState before = record;
  EXPECT_EQ(newIdentityRule(record, "tdtest_local_new"),
            done(expected::identityStatus, expected::identityLine));
  EXPECT_EQ(record.Identity, "tdtest_local_new");
  // With the old identity put back, one comparison covers the remaining fields.
  record.Identity = before.Identity;
  EXPECT_TRUE(same(record, before));
}

}  // namespace
