// The wallet state: asset table, where the file lives, the fresh sandbox, and
// loading and saving over the in-memory file system of the fakes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/sandbox/wallet.h"
#include "platform/kept_files.h"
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
// and what the first save does with the file: a rejected one is kept under the
// first free kept name (state.json.bad is taken here, so state.json.bad.2), an
// accepted one is simply replaced.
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
    EXPECT_TRUE(fake::callsStartingWith("writeFile").empty()) << c.name;
    EXPECT_TRUE(fake::callsStartingWith("makeDirs").empty()) << c.name;
    EXPECT_TRUE(fake::callsStartingWith("movePath").empty()) << c.name;

    fake::putFile(kPath + ".bad", "an older rejected file");
    saveState();
    std::string written;
    ASSERT_TRUE(encodeState(state, written)) << c.name;
    EXPECT_EQ(fake::fileBytes(kPath), written) << c.name;
    EXPECT_EQ(fake::fileBytes(kPath + ".bad"), "an older rejected file") << c.name;
    const int move = fake::callIndex("movePath " + kPath + " -> " + kPath + ".bad.2");
    if (c.want) {
      EXPECT_TRUE(fake::callsStartingWith("movePath").empty()) << c.name << ": an accepted file is ours to replace";
      EXPECT_FALSE(fake::exists(kPath + ".bad.2")) << c.name;
    } else {
      // Moved aside before anything is written, byte for byte.
      ASSERT_GE(move, 0) << c.name;
      EXPECT_LT(move, fake::callIndex("writeFile " + kPath)) << c.name;
      EXPECT_EQ(fake::fileBytes(kPath + ".bad.2"), c.bytes) << c.name;
    }
    // Once the file is ours, later saves replace it and leave the kept ones be.
    fake::calls.clear();
    saveState();
    EXPECT_TRUE(fake::callsStartingWith("movePath").empty()) << c.name;
    EXPECT_EQ(fake::fileBytes(kPath + ".bad.2"), c.want ? "" : c.bytes) << c.name;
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
  const auto write = fake::callIndex("writeFile " + kPath + " mode=384 bytes=" + std::to_string(expected.size()));
  ASSERT_GE(dirs, 0);
  ASSERT_GE(write, 0);
  EXPECT_LT(dirs, write);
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

TEST_F(WalletStateTest, WithoutAPathNothingIsReadOrWritten) {
  state = WalletState{"me", Balances{{"Bitcoin Testnet", 1}}, Lines{"x"}, "2020-01-01T00:00:00Z"};
  saveState();
  EXPECT_EQ(state.UpdatedAt, "2020-01-01T00:00:00Z");
  EXPECT_TRUE(fake::calls.empty()) << fake::calls.front();
  EXPECT_TRUE(fake::files.empty());

  fake::putFile(kPath, workedExampleFile);
  loadState();
  EXPECT_TRUE(isFreshSandbox(state));
  EXPECT_TRUE(fake::callsStartingWith("readFile").empty());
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
      EXPECT_GE(fake::callIndex("writeFile " + kPath), 0) << c.name;
    } else {
      EXPECT_LT(fake::callIndex("writeFile"), 0) << c.name << ": nothing to write";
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

// ---- custody of the file: what the simulator did not load is never written over

// A valid state file whose identity differs from the fresh sandbox's.
const std::string kGoodIdentity = "tdtest_local_0123456789abcdef0123";
std::string goodFile() {
  std::string bytes;
  encodeState(WalletState{kGoodIdentity, Balances{{"Bitcoin Testnet", 7}}, Lines{"mine"}, "2025-01-01T00:00:00Z"},
              bytes);
  return bytes;
}

// The folder's entries by name: a file's bytes, kFolderEntry for a folder,
// kOurs for the encoding of the state in memory.
using Listing = std::map<std::string, std::string>;
const std::string kFolderEntry = "<folder>";
const std::string kOurs = "<ours>";
// A Unix link made in Wine's drive (fake::putLink), to a file of the user's
// outside the folder, which must keep its bytes whatever the saves do.
const std::string kLinkEntry = "<link>";
const std::string kUserText = "C:\\Users\\user\\Documents\\letter.txt";

Listing folderNow() {
  Listing out;
  std::string ours;
  encodeState(state, ours);
  for (const auto& [path, node] : fake::files) {
    if (path.size() <= kFolder.size() + 1 || path.compare(0, kFolder.size() + 1, kFolder + "\\") != 0) continue;
    const std::string name = path.substr(kFolder.size() + 1);
    if (name.find('\\') != std::string::npos) continue;
    out[name] = node.dir ? kFolderEntry : node.unixLink ? kLinkEntry : node.bytes == ours ? kOurs : node.bytes;
  }
  return out;
}

std::string show(const Listing& l) {
  std::string out;
  for (const auto& [name, content] : l) out += "\n  " + name + ": " + content.substr(0, 40);
  return out.empty() ? " (empty)" : out;
}

// What one save does: the kept name that now holds what was at state.json
// just before it ("" when nothing was kept), whether it wrote state.json, and
// the folder afterwards.
struct SaveOutcome {
  std::string keptAs;
  bool writes;
  Listing folder;
};

// Checks one save against want; before: state.json's bytes just before it.
void expectSave(const SaveOutcome& want, const std::optional<std::string>& before, const std::string& what) {
  EXPECT_EQ(folderNow(), want.folder) << what << ", the folder:" << show(folderNow());
  if (!want.keptAs.empty()) {
    ASSERT_TRUE(before.has_value()) << what;
    EXPECT_EQ(fake::fileBytes(kFolder + "\\" + want.keptAs), *before) << what << ": kept byte for byte";
    // Moved before anything is written.
    const int move = fake::callIndex("movePath " + kPath + " -> " + kFolder + "\\" + want.keptAs);
    EXPECT_GE(move, 0) << what;
    EXPECT_LT(move, fake::callIndex("writeFile " + kPath)) << what;
  }
  const int wrote = fake::callIndex("writeFile " + kPath);
  EXPECT_EQ(wrote >= 0 && folderNow().count("state.json") && folderNow().at("state.json") == kOurs, want.writes)
      << what << ": writes";
}

std::optional<std::string> fileAtStatePath() {
  auto it = fake::files.find(kPath);
  if (it == fake::files.end() || it->second.dir) return std::nullopt;
  return it->second.bytes;
}

// By what the load met, and what happens before the first save: what the load
// leaves (the file's record, or a fresh sandbox), how often it reads, what the
// first save keeps, writes and leaves in the folder; and the second save, which
// (when not given) keeps nothing and rewrites state.json.
TEST_F(WalletStateTest, WhatTheFirstSaveKeepsByWhatTheLoadMet) {
  const std::string good = goodFile();
  const std::string unusable = "{\"identity\": \"tdtest_local_x\", \"balances\": {\"Bitcoin Testnet\": \"1\"}}";
  auto file = [](const std::string& bytes) { return [bytes] { fake::putFile(kPath, bytes); }; };
  auto lockedFor = [&](unsigned sleeps) {
    return [&good, sleeps] {
      fake::putFile(kPath, good);
      fake::files[kPath].lockedSleeps = sleeps;
    };
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;        // before the load
    std::function<void()> beforeFirst;    // between the load and the first save
    bool loaded;                          // the load took the good file
    int reads;
    SaveOutcome first;
    std::function<void()> beforeSecond = nullptr;
    std::optional<SaveOutcome> second = std::nullopt;
  };
  const Case cases[] = {
      {"no file", [] { fake::putDir(kFolder); }, nullptr, false, 1, {"", true, {{"state.json", kOurs}}}},
      {"no folder", [] {}, nullptr, false, 1, {"", true, {{"state.json", kOurs}}}},
      {"good file", file(good), nullptr, true, 1, {"", true, {{"state.json", kOurs}}}},
      {"unusable file", file(unusable), nullptr, false, 1,
       {"state.json.bad", true, {{"state.json", kOurs}, {"state.json.bad", unusable}}}},
      {"access denied", [&] { file(good)(); fake::fail("open", kPath, win::ERROR_ACCESS_DENIED); }, nullptr, false, 1,
       {"state.json.bad", true, {{"state.json", kOurs}, {"state.json.bad", good}}}},
      {"an I/O error", [&] { file(good)(); fake::fail("read", kPath, 1117); }, nullptr, false, 1,
       {"state.json.bad", true, {{"state.json", kOurs}, {"state.json.bad", good}}}},
      {"too large to read", [&] { file(good)(); fake::fail("read", kPath, 8); }, nullptr, false, 1,
       {"state.json.bad", true, {{"state.json", kOurs}, {"state.json.bad", good}}}},
      {"locked, let go within the retries", lockedFor(9), nullptr, true, 10, {"", true, {{"state.json", kOurs}}}},
      // A scanner's 200 ms is within the pauses: 30 ms apart, the eighth read gets the file.
      {"locked for 200 ms, then let go",
       [&good] {
         fake::putFile(kPath, good);
         fake::files[kPath].lockedMs = 200;
       },
       nullptr, true, 8, {"", true, {{"state.json", kOurs}}}},
      {"locked beyond the retries, then let go", lockedFor(10), [] { fake::files[kPath].lockedSleeps = 0; }, false,
       10, {"state.json.bad", true, {{"state.json", kOurs}, {"state.json.bad", good}}}},
      {"locked through the first save", lockedFor(fake::Node::lockedForGood), nullptr, false, 10,
       {"", false, {{"state.json", good}}}, [] { fake::files[kPath].lockedSleeps = 0; },
       SaveOutcome{"state.json.bad", true, {{"state.json", kOurs}, {"state.json.bad", good}}}},
      {"state.json.bad taken",
       [&] {
         file(unusable)();
         fake::putFile(kPath + ".bad", "kept before");
       },
       nullptr, false, 1,
       {"state.json.bad.2", true,
        {{"state.json", kOurs}, {"state.json.bad", "kept before"}, {"state.json.bad.2", unusable}}}},
      {"state.json.bad and .2 taken",
       [&] {
         file(unusable)();
         fake::putFile(kPath + ".bad", "first");
         fake::putFile(kPath + ".bad.2", "second");
       },
       nullptr, false, 1,
       {"state.json.bad.3", true,
        {{"state.json", kOurs},
         {"state.json.bad", "first"},
         {"state.json.bad.2", "second"},
         {"state.json.bad.3", unusable}}}},
      {"a folder at state.json.bad",
       [&] {
         file(unusable)();
         fake::putDir(kPath + ".bad");
       },
       nullptr, false, 1,
       {"state.json.bad.2", true,
        {{"state.json", kOurs}, {"state.json.bad", kFolderEntry}, {"state.json.bad.2", unusable}}}},
      {"state.json.bad read-only, and one open elsewhere",
       [&] {
         file(unusable)();
         fake::putFile(kPath + ".bad", "read-only");
         fake::files[kPath + ".bad"].readOnly = true;
         fake::putFile(kPath + ".bad.2", "open");
         fake::files[kPath + ".bad.2"].inUse = true;
       },
       nullptr, false, 1,
       {"state.json.bad.3", true,
        {{"state.json", kOurs},
         {"state.json.bad", "read-only"},
         {"state.json.bad.2", "open"},
         {"state.json.bad.3", unusable}}}},
      {"a file mended by hand before the save", file(unusable), file("mended by hand"), false, 1,
       {"state.json.bad", true, {{"state.json", kOurs}, {"state.json.bad", "mended by hand"}}}},
      {"a move that fails", file(unusable), [] { fake::fail("move", kPath, win::ERROR_ACCESS_DENIED); }, false, 1,
       {"", false, {{"state.json", unusable}}}, nullptr,
       SaveOutcome{"state.json.bad", true, {{"state.json", kOurs}, {"state.json.bad", unusable}}}},
      // Not the user's state file: left in place, and the save cannot write.
      {"a folder at state.json", [] { fake::putDir(kPath); }, nullptr, false, 1,
       {"", false, {{"state.json", kFolderEntry}}}, nullptr, SaveOutcome{"", false, {{"state.json", kFolderEntry}}}},
      {"a link at state.json",
       [] {
         fake::putDir("C:\\elsewhere");
         fake::putDir(kPath);
         fake::files[kPath].link = true;
         fake::files[kPath].target = "C:\\elsewhere";
       },
       nullptr, false, 1, {"", false, {{"state.json", kFolderEntry}}}, nullptr,
       SaveOutcome{"", false, {{"state.json", kFolderEntry}}}},
      {"a folder at state.json, then a file in its place", [] { fake::putDir(kPath); }, nullptr, false, 1,
       {"", false, {{"state.json", kFolderEntry}}}, file("put back"),
       SaveOutcome{"state.json.bad", true, {{"state.json", kOurs}, {"state.json.bad", "put back"}}}},
      // The link is replaced by the save's file; what it points to stays where it is.
      {"a link to an unusable file at state.json",
       [&] {
         fake::putFile("C:\\elsewhere\\state.json", unusable);
         fake::putFile(kPath, unusable);
         fake::files[kPath].link = true;
         fake::files[kPath].target = "C:\\elsewhere\\state.json";
       },
       nullptr, false, 1, {"", true, {{"state.json", kOurs}}}},
      // Wine shows a Unix link as its target: the move refuses it as not in
      // the folder, so the user's file never leaves its own folder; the
      // save's rename replaces the link itself.
      {"a Unix link at state.json to a user's text file elsewhere",
       [] {
         fake::putFile(kUserText, "Dear Sir, not JSON at all");
         fake::putLink(kPath, kUserText);
       },
       nullptr, false, 1, {"", true, {{"state.json", kOurs}}}},
      {"state.json.tmp a Unix link to a user's file elsewhere: every save passes over it, none writes through it",
       [&] {
         file(good)();
         fake::putFile(kUserText, "Dear Sir, not JSON at all");
         fake::putLink(kPath + ".tmp", kUserText);
       },
       nullptr, true, 1, {"", true, {{"state.json", kOurs}, {"state.json.tmp", kLinkEntry}}}},
      {"state.json.tmp and .tmp.2 links to nothing, .tmp.3 a hard-linked file: the save takes .tmp.4",
       [&] {
         file(good)();
         fake::putLink(kPath + ".tmp", "C:\\Users\\user\\gone.txt");
         fake::putLink(kPath + ".tmp.2", "C:\\Users\\user\\gone.txt");
         fake::putFile(kPath + ".tmp.3", "a user's file, linked");
         fake::files[kPath + ".tmp.3"].links = 2;
       },
       nullptr, true, 1,
       {"", true,
        {{"state.json", kOurs},
         {"state.json.tmp", kLinkEntry},
         {"state.json.tmp.2", kLinkEntry},
         {"state.json.tmp.3", "a user's file, linked"}}}},
      {"state.json.bad a Unix link to nothing: taken, never replaced",
       [&] {
         file(unusable)();
         fake::putLink(kPath + ".bad", "C:\\Users\\user\\gone.txt");
       },
       nullptr, false, 1,
       {"state.json.bad.2", true,
        {{"state.json", kOurs}, {"state.json.bad", kLinkEntry}, {"state.json.bad.2", unusable}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    setAsideStateFile = false;
    statePath = kPath;
    c.arrange();
    const std::string userText = fake::fileBytes(kUserText);
    loadState();
    EXPECT_EQ(state.Identity, c.loaded ? kGoodIdentity : workedExampleIdentity);
    EXPECT_EQ(static_cast<int>(fake::callsStartingWith("readFile " + kPath).size()), c.reads);
    // Read again only after a pause, a few hundred milliseconds in all.
    const auto sleeps = fake::callsStartingWith("sleepMs ");
    EXPECT_EQ(static_cast<int>(sleeps.size()), c.reads - 1);
    unsigned pause = 0;
    for (const auto& line : sleeps) pause += static_cast<unsigned>(std::stoul(line.substr(8)));
    EXPECT_LE(pause, 300u);
    // Loading never changes the folder.
    EXPECT_TRUE(fake::callsStartingWith("movePath").empty());
    EXPECT_TRUE(fake::callsStartingWith("writeFile").empty());
    EXPECT_TRUE(fake::callsStartingWith("makeDirs").empty());

    if (c.beforeFirst) c.beforeFirst();
    fake::calls.clear();
    auto before = fileAtStatePath();
    saveState();
    expectSave(c.first, before, "first save");

    if (c.beforeSecond) c.beforeSecond();
    fake::calls.clear();
    before = fileAtStatePath();
    saveState();
    if (c.second) {
      expectSave(*c.second, before, "second save");
    } else {
      EXPECT_TRUE(fake::callsStartingWith("movePath").empty()) << "second save";
      expectSave({"", c.first.writes, c.first.folder}, before, "second save");
    }
    EXPECT_EQ(fake::fileBytes(kUserText), userText) << "the user's file outside the folder";
  }
}

// A kept file that is gone by the first save (deleted by hand) leaves nothing
// to keep, whichever "not found" the move answers: the save writes, and later
// saves do not try again.
TEST_F(WalletStateTest, AFileGoneBeforeTheMoveIsNotWaitedFor) {
  const std::pair<const char*, std::uint32_t> answers[] = {{"file not found", win::ERROR_FILE_NOT_FOUND},
                                                           {"path not found", win::ERROR_PATH_NOT_FOUND}};
  for (const auto& [name, gone] : answers) {
    SCOPED_TRACE(name);
    fake::reset();
    statePath = kPath;
    fake::putFile(kPath, "not json");
    loadState();
    fake::files.erase(kPath);
    fake::fail("move", kPath, gone);
    saveState();
    EXPECT_EQ(folderNow(), (Listing{{"state.json", kOurs}})) << show(folderNow());
    fake::calls.clear();
    saveState();
    EXPECT_TRUE(fake::callsStartingWith("movePath").empty());
    EXPECT_EQ(folderNow(), (Listing{{"state.json", kOurs}})) << show(folderNow());
  }
}

// Two copies started on one unusable file: each keeps what it finds at its
// first save, so the original and the first copy's file both survive.
TEST_F(WalletStateTest, TwoCopiesOnOneUnusableFileLoseNothing) {
  statePath = kPath;
  fake::putFile(kPath, "not json");
  fake::randomPool = {0xaa};
  loadState();
  const WalletState a = state;
  const bool aKeeps = setAsideStateFile;
  fake::randomPool = {0xbb};
  loadState();
  const WalletState b = state;
  const bool bKeeps = setAsideStateFile;
  ASSERT_NE(a.Identity, b.Identity);

  state = a;
  setAsideStateFile = aKeeps;
  saveState();
  std::string aFile;
  ASSERT_TRUE(encodeState(state, aFile));
  state = b;
  setAsideStateFile = bKeeps;
  saveState();
  EXPECT_EQ(folderNow(), (Listing{{"state.json", kOurs}, {"state.json.bad", "not json"}, {"state.json.bad.2", aFile}}))
      << show(folderNow());
}

// With every kept name taken, nothing is written and nothing replaced; the
// state stays in memory, and a later save keeps the file once a name is free.
TEST_F(WalletStateTest, NoFreeKeptNameWritesNothingUntilOneIs) {
  statePath = kPath;
  fake::putFile(kPath, "not json");
  for (unsigned n = 1; n <= kept::keptStateLimit; ++n)
    fake::putFile(kFolder + "\\" + kept::keptStateName(n), "kept " + std::to_string(n));
  loadState();
  const std::string identity = state.Identity;
  saveState();
  EXPECT_EQ(fake::fileBytes(kPath), "not json");
  EXPECT_LT(fake::callIndex("writeFile"), 0);
  EXPECT_EQ(fake::callsStartingWith("movePath ").size(), kept::keptStateLimit);
  for (unsigned n = 1; n <= kept::keptStateLimit; ++n)
    ASSERT_EQ(fake::fileBytes(kFolder + "\\" + kept::keptStateName(n)), "kept " + std::to_string(n)) << n;
  EXPECT_FALSE(fake::exists(kPath + ".bad.1001"));

  fake::files.erase(kPath + ".bad.500");
  saveState();
  EXPECT_EQ(fake::fileBytes(kPath + ".bad.500"), "not json");
  EXPECT_EQ(state.Identity, identity);
  EXPECT_EQ(folderNow().at("state.json"), kOurs);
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
