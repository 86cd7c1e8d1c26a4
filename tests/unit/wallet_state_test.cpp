// The wallet state: asset table, where the file lives, the fresh sandbox, and
// loading and saving over the in-memory file system of the fakes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/sandbox/wallet.h"
#include "tests/fakes/fake.h"
#include "tests/unit/state_example.h"

namespace {

using Balances = std::map<std::string, double>;
using Lines = std::vector<std::string>;

const std::string kLocal = "C:\\Users\\u\\AppData\\Local";
const std::string kFolder = kLocal + "\\Tindlewick";
const std::string kPath = kFolder + "\\state.json";
const Lines kDefaultLog = {"Sandbox created \xE2\x80\x94 no real funds or private keys are used.",
                           "Local test balances loaded."};
const Balances kDefaultBalances = {{"Bitcoin Testnet", 1.25}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}};

class WalletStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    state = WalletState{};
    statePath.clear();
    setAsideStateFile = false;
  }
};

bool isFreshSandbox(const WalletState& s) {
  return s.Identity == workedExampleIdentity && s.Balances == kDefaultBalances && s.Activity == kDefaultLog &&
         s.UpdatedAt.empty();
}

TEST_F(WalletStateTest, AssetTable) {
  ASSERT_EQ(assetCount, 3u);
  const testAsset want[] = {
      {"Bitcoin Testnet", "tBTC", 0.1}, {"Ethereum Sepolia", "SepoliaETH", 1}, {"Solana Devnet", "SOL-DEV", 25}};
  for (std::size_t i = 0; i < assetCount; ++i) {
    EXPECT_STREQ(assets[i].name, want[i].name) << i;
    EXPECT_STREQ(assets[i].symbol, want[i].symbol) << i;
    EXPECT_EQ(assets[i].faucetAmount, want[i].faucetAmount) << i;
  }
}

TEST_F(WalletStateTest, StatePathFromTheEnvironment) {
  struct Case {
    std::optional<std::string> local;
    std::optional<std::string> roaming;
    std::string expected;
  };
  const Case cases[] = {
      {kLocal, "C:\\Users\\u\\AppData\\Roaming", kPath},
      {kLocal, std::nullopt, kPath},
      {"", "C:\\Users\\u\\AppData\\Roaming", "C:\\Users\\u\\AppData\\Roaming\\Tindlewick\\state.json"},
      {std::nullopt, "C:\\Users\\u\\AppData\\Roaming", "C:\\Users\\u\\AppData\\Roaming\\Tindlewick\\state.json"},
      {std::nullopt, std::nullopt, ""},
      {"", "", ""},
      {std::nullopt, "", ""},
      {"C:/Users//u/./AppData/Temp/../Local/", std::nullopt, kPath},
      {"\\\\server\\profiles\\u", std::nullopt, "\\\\server\\profiles\\u\\Tindlewick\\state.json"},
  };
  for (const auto& c : cases) {
    fake::reset();
    if (c.local) fake::env["LOCALAPPDATA"] = *c.local;
    if (c.roaming) fake::env["AppData"] = *c.roaming;
    statePath = "stale";
    initStatePath();
    EXPECT_EQ(statePath, c.expected) << c.local.value_or("(unset)") << " / " << c.roaming.value_or("(unset)");
  }
}

TEST_F(WalletStateTest, DefaultStateIsAFreshSandbox) {
  const WalletState fresh = defaultState();
  EXPECT_TRUE(isFreshSandbox(fresh));
  EXPECT_EQ(fake::callsStartingWith("ProcessPrng 10").size(), 1u);

  // Every fresh sandbox draws its own identity.
  fake::randomPool = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05};
  EXPECT_EQ(defaultState().Identity, "tdtest_local_deadbeef000102030405");
}

TEST_F(WalletStateTest, BalanceOfReadsMissingAsZero) {
  EXPECT_EQ(balanceOf("Bitcoin Testnet"), 0);  // not loaded: no balances at all
  state.Balances = Balances{{"Bitcoin Testnet", 1.45}, {"Testcoin", -3}};
  EXPECT_EQ(balanceOf("Bitcoin Testnet"), 1.45);
  EXPECT_EQ(balanceOf("Testcoin"), -3);
  EXPECT_EQ(balanceOf("Solana Devnet"), 0);
  EXPECT_EQ(state.Balances->count("Solana Devnet"), 0u) << "reading must not add an entry";
}

// File contents -> the state that loadState leaves (nullopt: the fresh sandbox),
// and what the first save does with the file: a rejected one is kept as
// state.json.bad (replacing an older one), an accepted one is simply replaced.
TEST_F(WalletStateTest, LoadStateAcceptsOnlyCompleteRecords) {
  Lines hundred;
  std::string hundredJson;
  for (int i = 0; i < 100; ++i) {
    hundred.push_back("line " + std::to_string(i));
    hundredJson += (i ? ",\"line " : "\"line ") + std::to_string(i) + "\"";
  }
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<WalletState> want;
  };
  const Case cases[] = {
      {"the worked example", workedExampleFile,
       WalletState{workedExampleIdentity,
                   Balances{{"Bitcoin Testnet", 1.4500000000000002}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}},
                   Lines{"10:27:10  Local faucet added 0.1 tBTC", "10:27:05  Local faucet added 0.1 tBTC",
                         kDefaultLog[0], kDefaultLog[1]},
                   "2025-03-14T09:27:10Z"}},
      {"empty balances are accepted", R"({"identity":"tdtest_x","balances":{},"activity":["a"]})",
       WalletState{"tdtest_x", Balances{}, Lines{"a"}, ""}},
      {"null log is absent", R"({"identity":"me","balances":{"Bitcoin Testnet":2},"activity":null})",
       WalletState{"me", Balances{{"Bitcoin Testnet", 2}}, std::nullopt, ""}},
      {"missing log is absent", R"({"identity":"me","balances":{"Bitcoin Testnet":2}})",
       WalletState{"me", Balances{{"Bitcoin Testnet", 2}}, std::nullopt, ""}},
      {"empty log stays a list", R"({"identity":"me","balances":{},"activity":[]})",
       WalletState{"me", Balances{}, Lines{}, ""}},
      {"unknown members dropped, unknown balances kept, negatives kept",
       R"({"identity":"me","theme":"dark","balances":{"Testcoin":7,"Solana Devnet":-5},"updated_at":"whenever"})",
       WalletState{"me", Balances{{"Testcoin", 7}, {"Solana Devnet", -5}}, std::nullopt, "whenever"}},
      {"a long log is kept whole", R"({"identity":"me","balances":{},"activity":[)" + hundredJson + "]}",
       WalletState{"me", Balances{}, hundred, ""}},
      {"empty object", "{}", std::nullopt},
      {"null document", "null", std::nullopt},
      {"empty file", "", std::nullopt},
      {"empty identity", R"({"identity":"","balances":{"Bitcoin Testnet":2}})", std::nullopt},
      {"null identity", R"({"identity":null,"balances":{"Bitcoin Testnet":2}})", std::nullopt},
      {"missing identity", R"({"balances":{"Bitcoin Testnet":2}})", std::nullopt},
      {"null balances", R"({"identity":"me","balances":null})", std::nullopt},
      {"missing balances", R"({"identity":"me","activity":[]})", std::nullopt},
      {"a string balance", R"({"identity":"me","balances":{"Bitcoin Testnet":"2"}})", std::nullopt},
      {"text after the object", R"({"identity":"me","balances":{}} x)", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{\"identity\":\"me\",\"balances\":{}}", std::nullopt},
      {"a balance out of range", R"({"identity":"me","balances":{"Bitcoin Testnet":1e400}})", std::nullopt},
      {"truncated by a cut-short write", workedExampleFile.substr(0, 100), std::nullopt},
      {"deep nesting", "{\"identity\":\"me\",\"balances\":{},\"x\":" + std::string(100000, '[') + "}",
       std::nullopt},
  };
  for (const auto& c : cases) {
    fake::reset();
    statePath = kPath;
    fake::putFile(kPath, c.bytes);
    state = WalletState{"stale", Balances{}, std::nullopt, ""};
    loadState();
    if (c.want) {
      EXPECT_EQ(state.Identity, c.want->Identity) << c.name;
      EXPECT_EQ(state.Balances, c.want->Balances) << c.name;
      EXPECT_EQ(state.Activity, c.want->Activity) << c.name;
      EXPECT_EQ(state.UpdatedAt, c.want->UpdatedAt) << c.name;
    } else {
      EXPECT_TRUE(isFreshSandbox(state)) << c.name << ": identity " << state.Identity;
    }
    // Loading never writes, even when it rejects the file.
    EXPECT_EQ(fake::fileBytes(kPath), c.bytes) << c.name;
    EXPECT_TRUE(fake::callsStartingWith("replaceFile").empty()) << c.name;
    EXPECT_TRUE(fake::callsStartingWith("writeFile").empty()) << c.name;
    EXPECT_TRUE(fake::callsStartingWith("makeDirs").empty()) << c.name;
    EXPECT_TRUE(fake::callsStartingWith("movePathOver").empty()) << c.name;

    fake::putFile(kPath + ".bad", "an older rejected file");
    saveState();
    std::string written;
    ASSERT_TRUE(encodeState(state, written)) << c.name;
    EXPECT_EQ(fake::fileBytes(kPath), written) << c.name;
    const int move = fake::callIndex("movePathOver " + kPath + " -> " + kPath + ".bad");
    if (c.want) {
      EXPECT_LT(move, 0) << c.name << ": an accepted file is ours to replace";
      EXPECT_EQ(fake::fileBytes(kPath + ".bad"), "an older rejected file") << c.name;
    } else {
      // Moved aside before anything is written, byte for byte.
      ASSERT_GE(move, 0) << c.name;
      EXPECT_LT(move, fake::callIndex("replaceFile " + kPath)) << c.name;
      EXPECT_EQ(fake::fileBytes(kPath + ".bad"), c.bytes) << c.name;
    }
    // Once the file is ours, later saves replace it and leave state.json.bad be.
    fake::calls.clear();
    saveState();
    EXPECT_TRUE(fake::callsStartingWith("movePathOver").empty()) << c.name;
    EXPECT_EQ(fake::fileBytes(kPath + ".bad"), c.want ? "an older rejected file" : c.bytes) << c.name;
  }
}

TEST_F(WalletStateTest, LoadStateFallsBackWhenTheFileCannotBeRead) {
  struct Case {
    const char* name;
    std::string path;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"no file", kPath, [] {}},
      {"no folder", kPath, [] { fake::putDir(kLocal); }},
      {"access denied", kPath, [] { fake::putFile(kPath, workedExampleFile); fake::fail("open", kPath, 5); }},
      {"read error", kPath, [] { fake::putFile(kPath, workedExampleFile); fake::fail("read", kPath, 23); }},
      {"a folder in its place", kPath, [] { fake::putDir(kPath); }},
      {"persistence off", "", [] { fake::putFile(kPath, workedExampleFile); }},
  };
  for (const auto& c : cases) {
    fake::reset();
    statePath = c.path;
    c.arrange();
    loadState();
    EXPECT_TRUE(isFreshSandbox(state)) << c.name;
    if (c.path.empty()) {
      EXPECT_TRUE(fake::callsStartingWith("readFile").empty()) << c.name;
    }
    // What could not be read is not known to be unusable: it is not moved aside.
    saveState();
    EXPECT_TRUE(fake::callsStartingWith("movePathOver").empty()) << c.name;
    EXPECT_FALSE(fake::exists(kPath + ".bad")) << c.name;
  }
}

TEST_F(WalletStateTest, SaveStateStampsUtcAndReplacesTheFile) {
  statePath = kPath;
  fake::setClock(2025, 3, 14, 23, 59, 58, 120);  // local time is already the next day
  state = WalletState{"me", Balances{{"Bitcoin Testnet", 1.25}}, std::nullopt, "old"};
  saveState();
  EXPECT_EQ(state.UpdatedAt, "2025-03-14T23:59:58Z");

  std::string expected;
  ASSERT_TRUE(encodeState(state, expected));
  EXPECT_EQ(fake::fileBytes(kPath), expected);
  EXPECT_FALSE(fake::exists(kPath + ".tmp"));
  // The folder first (0755), then the file replaced as a whole (0600).
  const auto dirs = fake::callIndex("makeDirs " + kFolder + " mode=493");
  const auto write = fake::callIndex("replaceFile " + kPath + " mode=384 bytes=" + std::to_string(expected.size()));
  ASSERT_GE(dirs, 0);
  ASSERT_GE(write, 0);
  EXPECT_LT(dirs, write);
  EXPECT_TRUE(fake::callsStartingWith("writeFile").empty());
  EXPECT_EQ(fake::files[kPath].mode, 0600u);

  // What was saved loads back unchanged.
  const WalletState saved = state;
  state = WalletState{};
  loadState();
  EXPECT_EQ(state.Identity, saved.Identity);
  EXPECT_EQ(state.Balances, saved.Balances);
  EXPECT_EQ(state.Activity, saved.Activity);
  EXPECT_EQ(state.UpdatedAt, saved.UpdatedAt);
}

TEST_F(WalletStateTest, SaveStateWithoutAPathDoesNothing) {
  state = WalletState{"me", Balances{{"Bitcoin Testnet", 1}}, Lines{"x"}, "2020-01-01T00:00:00Z"};
  saveState();
  EXPECT_EQ(state.UpdatedAt, "2020-01-01T00:00:00Z");
  EXPECT_TRUE(fake::calls.empty()) << fake::calls.front();
  EXPECT_TRUE(fake::files.empty());
}

TEST_F(WalletStateTest, FailedSavesLeaveThePreviousFileWhole) {
  const std::string previous = workedExampleFile;
  const WalletState next{"tdtest_next", Balances{{"Bitcoin Testnet", 2}}, Lines{"newer"}, ""};
  struct Case {
    const char* name;
    std::function<void()> arrange;
    double balance;
  };
  const Case cases[] = {
      {"disk full halfway", [] { fake::fail("write", kPath + ".tmp", 112, 10); }, 2},
      {"temporary file cannot be made", [] { fake::fail("open", kPath + ".tmp", 5); }, 2},
      {"flush fails", [] { fake::fail("flush", kPath + ".tmp", 112); }, 2},
      {"file in use", [] { fake::files[kPath].inUse = true; }, 2},
      {"balance not finite", [] {}, std::numeric_limits<double>::infinity()},
      {"balance NaN", [] {}, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const auto& c : cases) {
    fake::reset();
    statePath = kPath;
    fake::putFile(kPath, previous);
    c.arrange();
    state = next;
    (*state.Balances)["Bitcoin Testnet"] = c.balance;
    saveState();
    EXPECT_EQ(state.UpdatedAt, "2025-03-14T09:27:10Z") << c.name << ": stamped in memory all the same";
    EXPECT_EQ(fake::fileBytes(kPath), previous) << c.name;
    EXPECT_FALSE(fake::exists(kPath + ".tmp")) << c.name;
    if (std::isfinite(c.balance)) {
      EXPECT_GE(fake::callIndex("replaceFile " + kPath), 0) << c.name;
    } else {
      EXPECT_LT(fake::callIndex("replaceFile"), 0) << c.name << ": nothing to write";
    }

    // The old file still loads.
    fake::files[kPath].inUse = false;
    loadState();
    EXPECT_EQ(state.Identity, workedExampleIdentity) << c.name;
    EXPECT_EQ(state.UpdatedAt, "2025-03-14T09:27:10Z") << c.name;
  }
}

TEST_F(WalletStateTest, AFolderThatCannotBeMadeIsRetriedAtTheNextSave) {
  statePath = kPath;
  fake::putFile(kFolder, "a file where the folder should be");
  state = WalletState{"me", Balances{{"Bitcoin Testnet", 1}}, std::nullopt, ""};
  saveState();
  EXPECT_EQ(state.UpdatedAt, "2025-03-14T09:27:10Z");
  EXPECT_FALSE(fake::exists(kPath));
  EXPECT_GE(fake::callIndex("makeDirs " + kFolder), 0);

  fake::files.erase(kFolder);
  fake::setClock(2025, 3, 14, 9, 30, 0, 60);
  saveState();
  std::string expected;
  ASSERT_TRUE(encodeState(state, expected));
  EXPECT_EQ(fake::fileBytes(kPath), expected);
  EXPECT_NE(expected.find("\"updated_at\": \"2025-03-14T09:30:00Z\""), std::string::npos);
}

// A rejected file that is gone by the first save (deleted by hand) leaves
// nothing to keep: the save writes, and does not try to move it again.
TEST_F(WalletStateTest, ARejectedFileGoneBeforeTheSaveIsNotWaitedFor) {
  statePath = kPath;
  fake::putFile(kPath, "not json");
  loadState();
  fake::files.erase(kPath);
  saveState();
  std::string expected;
  ASSERT_TRUE(encodeState(state, expected));
  EXPECT_EQ(fake::fileBytes(kPath), expected);
  EXPECT_FALSE(fake::exists(kPath + ".bad"));
  fake::calls.clear();
  saveState();
  EXPECT_TRUE(fake::callsStartingWith("movePathOver").empty());
}

// A fresh record saved by one run, then two faucet presses in the next run.
TEST_F(WalletStateTest, WorkedExampleThroughLoadAndTwoLogLines) {
  fake::env["LOCALAPPDATA"] = kLocal;
  initStatePath();
  ASSERT_EQ(statePath, kPath);
  fake::setClock(2025, 3, 14, 9, 0, 0, 60);
  loadState();
  ASSERT_TRUE(isFreshSandbox(state));
  saveState();

  state = WalletState{};
  fake::randomPool = {0};  // the identity must come from the file now
  loadState();
  ASSERT_EQ(state.Identity, workedExampleIdentity);
  fake::setClock(2025, 3, 14, 9, 27, 5, 60);
  (*state.Balances)["Bitcoin Testnet"] += assets[0].faucetAmount;
  addActivity("Local faucet added 0.1 tBTC");
  fake::setClock(2025, 3, 14, 9, 27, 10, 60);
  (*state.Balances)["Bitcoin Testnet"] += assets[0].faucetAmount;
  addActivity("Local faucet added 0.1 tBTC");
  EXPECT_EQ(fake::fileBytes(kPath), workedExampleFile);
}

}  // namespace
