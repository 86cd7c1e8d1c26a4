// Test identities and the activity log.
#include <gtest/gtest.h>

#include "app/sandbox/wallet.h"
#include "tests/fakes/fake.h"
#include "tests/unit/expected_texts.h"
#include "tests/unit/recording_view.h"

namespace {

using Balances = std::map<std::string, double>;
using Lines = std::vector<std::string>;

// Drives newIdentity and addActivity against the fake platform, then checks the returned id, the
// global state and the calls the fake recorded. Random bytes and the clock are set per case, so
// each expected string is exact. Just one test puts this path into statePath; in the others it
// stays empty, which lets addActivity change the log and the view without writing a file.
const std::string kPath = "C:\\Users\\u\\AppData\\Local\\Tindlewick\\state.json";

// state and statePath are globals that outlive a test, so both are cleared here along with the
// fake. Table tests call fake::reset() again for each row, but that is no substitute for setting
// state, which they do themselves where it matters.
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    state = WalletState{};
    statePath.clear();
  }
};

// An empty string passes, so callers check the length first.
bool isLowerHex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// ---- identities ---------------------------------------------------------------------

TEST_F(SandboxTest, IdentityEncodesTenRandomBytes) {
  struct Case {
    std::vector<std::uint8_t> pool;
    const char* expected;
  };
  // Each byte becomes two lowercase digits, high half first, with leading zeros kept: 0x07 gives
  // "07". Ten bytes make 20 digits, and with the 13-character prefix that is the 33 checked below.
  const Case cases[] = {
      {{0x4f, 0x1c, 0x9a, 0x07, 0xe2, 0xb8, 0x5d, 0x31, 0x60, 0xab}, "tdtest_local_4f1c9a07e2b85d3160ab"},
      {{0x00, 0x01, 0x0a, 0x10, 0x7f, 0x80, 0xa0, 0xf0, 0xfe, 0xff}, "tdtest_local_00010a107f80a0f0feff"},
      {{0x00}, "tdtest_local_00000000000000000000"},
  };
  for (const auto& c : cases) {
    fake::reset();
    fake::randomPool = c.pool;
    const std::string id = newIdentity();
    EXPECT_EQ(id, c.expected);
    EXPECT_EQ(id.size(), 33u);
  }
}

TEST_F(SandboxTest, SuccessiveIdentitiesDiffer) {
  fake::randomPool.clear();
  // Twenty bytes cover two draws of ten. The cast wraps modulo 256 (i = 7 gives 270, stored as
  // 14), and as 37 is odd no value repeats within the twenty.
  for (int i = 0; i < 20; ++i) fake::randomPool.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  const std::string a = newIdentity(), b = newIdentity();
  EXPECT_NE(a, b);
  for (const auto& id : {a, b}) {
    // Must stop the test here: substr(13) throws on a string shorter than 13.
    ASSERT_EQ(id.size(), 33u) << id;
    EXPECT_EQ(id.substr(0, 13), "tdtest_local_") << id;
    EXPECT_TRUE(isLowerHex(id.substr(13))) << id;
  }
}

TEST_F(SandboxTest, IdentityFallsBackToBCryptThenToTheClock) {
  struct Case {
    const char* name;
    // Missing and failing are separate cases: a function that fails still leaves its call in the
    // record, while a removed one leaves none, whatever its works flag says.
    bool prngMissing, prngWorks, bcryptMissing, bcryptWorks;
    std::string expected;
    std::vector<std::string> calls;
  };
  const std::string hexId = "tdtest_local_4f1c9a07e2b85d3160ab";
  // The clock set below as Unix nanoseconds: 09:27:10 UTC is second 1741944430, followed by the
  // 123456700 nanoseconds. The 60-minute zone offset does not enter into it.
  const std::string clockId = "tdtest_local_1741944430123456700";
  const Case cases[] = {
      {"ProcessPrng", false, true, false, true, hexId, {"ProcessPrng 10"}},
      {"ProcessPrng fails", false, false, false, true, hexId, {"ProcessPrng 10", "BCryptGenRandom 10 flags=0x2"}},
      {"ProcessPrng missing (Wine)", true, true, false, true, hexId, {"BCryptGenRandom 10 flags=0x2"}},
      {"both fail", false, false, false, false, clockId, {"ProcessPrng 10", "BCryptGenRandom 10 flags=0x2"}},
      {"both missing", true, true, true, true, clockId, {}},
  };
  for (const auto& c : cases) {
    fake::reset();
    fake::setClock(2025, 3, 14, 9, 27, 10, 60, 123456700);
    if (c.prngMissing) fake::removeProc(win::Proc::ProcessPrng);
    if (c.bcryptMissing) fake::removeProc(win::Proc::BCryptGenRandom);
    fake::processPrngWorks = c.prngWorks;
    fake::bcryptWorks = c.bcryptWorks;
    EXPECT_EQ(newIdentity(), c.expected) << c.name;
    // The order of asking is the promise here: the better source first.
    EXPECT_EQ(fake::calls, c.calls) << c.name;
  }
}

TEST_F(SandboxTest, ClockIdentityIsPlainDecimal) {
  struct Case {
    std::int64_t nanos;
    const char* expected;
  };
  // No padding and no hex, so the length varies, from one digit for 0 up to a sign and 19 digits.
  // INT64_MIN is the edge to watch, since its magnitude does not fit in an int64.
  const Case cases[] = {
      {1741944430123456700, "tdtest_local_1741944430123456700"},
      {0, "tdtest_local_0"},
      {-1000000000, "tdtest_local_-1000000000"},                      // a clock set before 1970
      {INT64_MAX, "tdtest_local_9223372036854775807"},
      {INT64_MIN, "tdtest_local_-9223372036854775808"},
  };
  for (const auto& c : cases) {
    fake::reset();
    // Both sources have to fail, or the clock is not reached.
    fake::processPrngWorks = false;
    fake::bcryptWorks = false;
    fake::clock.unixNanos = c.nanos;
    EXPECT_EQ(newIdentity(), c.expected);
  }
}

// ---- activity log -----------------------------------------------------------------

Lines numbered(int count) {
  Lines lines;
  for (int i = 0; i < count; ++i) lines.push_back("L" + std::to_string(i));
  return lines;
}

TEST_F(SandboxTest, ActivityLineCarriesLocalTimeAndTheMessageUnchanged) {
  struct Case {
    int utcHour, minute, second, offset;
    std::string message;
    std::string line;
  };
  // The offset is in minutes and is added to UTC, wrapping at midnight: 23:00 with 60 gives 00:00,
  // and 00:30 with -60 gives 23:30. Two spaces follow the time even when the message is empty, and
  // quotes, markup and UTF-8 bytes are not escaped.
  const Case cases[] = {
      {8, 5, 7, 60, "Local faucet added 0.1 tBTC", "09:05:07  Local faucet added 0.1 tBTC"},
      {23, 59, 59, 0, "late", "23:59:59  late"},
      {23, 0, 0, 60, "midnight", "00:00:00  midnight"},
      {0, 30, 0, -60, "west of UTC", "23:30:00  west of UTC"},
      {12, 0, 0, 330, "half-hour zone", "17:30:00  half-hour zone"},
      {9, 0, 0, 0, "<b>\"quoted\" & \\ \xE2\x80\x94</b>", "09:00:00  <b>\"quoted\" & \\ \xE2\x80\x94</b>"},
      {9, 0, 0, 0, "", "09:00:00  "},
  };
  for (const auto& c : cases) {
    fake::reset();
    state = WalletState{"me", Balances{}, Lines{"older"}, ""};
    fake::setClock(2025, 3, 14, c.utcHour, c.minute, c.second, c.offset);
    addActivity(c.message);
    EXPECT_EQ(*state.Activity, (Lines{c.line, "older"})) << c.line;
  }
}

TEST_F(SandboxTest, ActivityLogKeepsFortyLines) {
  struct Case {
    const char* name;
    std::optional<Lines> before;
    std::size_t size;
    std::string last;
  };
  // Newest comes first, so L0 is the newest line loaded and the cut is made at the back. With 40
  // lines, L0 to L39, the new one makes 41 and L39 drops out, leaving L38 last; 100 lines end the
  // same way.
  const Case cases[] = {
      {"absent log", std::nullopt, 1, "09:27:10  new"},
      {"empty log", Lines{}, 1, "09:27:10  new"},
      {"fresh sandbox", Lines{"created", "loaded"}, 3, "loaded"},
      {"39 lines", numbered(39), 40, "L38"},
      {"40 lines: the oldest goes", numbered(40), 40, "L38"},
      {"100 loaded lines: the 39 newest stay", numbered(100), 40, "L38"},
  };
  for (const auto& c : cases) {
    fake::reset();
    fake::setClock(2025, 3, 14, 8, 27, 10, 60);
    state = WalletState{"me", Balances{}, c.before, ""};
    addActivity("new");
    // Reading an empty optional is undefined, so this has to stop the test before the log is used.
    ASSERT_TRUE(state.Activity.has_value()) << c.name;
    const Lines& log = *state.Activity;
    ASSERT_EQ(log.size(), c.size) << c.name;
    EXPECT_EQ(log.front(), "09:27:10  new") << c.name;
    EXPECT_EQ(log.back(), c.last) << c.name;
    // The rest keep their order.
    for (std::size_t i = 1; i < log.size() && c.before; ++i) EXPECT_EQ(log[i], (*c.before)[i - 1]) << c.name;
  }
}

TEST_F(SandboxTest, AddActivitySavesThenRefreshesTheActivityBox) {
  statePath = kPath;
  fake::setClock(2025, 3, 14, 9, 27, 5, 60);
  state = WalletState{"me", Balances{{"Bitcoin Testnet", 1.35}}, Lines{"before"}, ""};
  addActivity("Local faucet added 0.1 tBTC");

  // The stamp is UTC, although the log line added by the same call carries local time, 10:27:05.
  EXPECT_EQ(state.UpdatedAt, "2025-03-14T09:27:05Z");
  std::string expected;
  // Encoded after the call, so the expected bytes include the new line and the stamp; the file
  // matches only if both were set before it was written.
  ASSERT_TRUE(encodeState(state, expected));
  EXPECT_EQ(fake::fileBytes(kPath), expected);
  const int saved = fake::callIndex("writeFile " + kPath);
  ASSERT_GE(saved, 0);
  EXPECT_EQ(fake::calls.back(), "view updateActivity") << "shown last, once the file is saved";
  EXPECT_EQ(view::calls(), std::vector<std::string>{"view updateActivity"});
}

TEST_F(SandboxTest, AddActivityWithoutPersistenceStillLogsAndShows) {
  state = WalletState{"me", Balances{}, std::nullopt, ""};
  addActivity(expected::identityLine);
  // Even an absent log is created by the first line.
  EXPECT_EQ(*state.Activity, Lines{"10:27:10  " + expected::identityLine});
  // The stamp belongs to saving, so without a path it stays empty.
  EXPECT_TRUE(state.UpdatedAt.empty());
  EXPECT_TRUE(fake::files.empty());
  EXPECT_EQ(view::calls(), std::vector<std::string>{"view updateActivity"});
}

}  // namespace
