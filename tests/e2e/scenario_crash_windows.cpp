// Crash safety of the state file: the simulator is killed (TerminateProcess)
// at random moments while faucet presses save, and every kill must leave a
// state.json that parses and holds the record of the last completed save or
// of the press in flight, never a torn or default one.
//
// The moments are random but seeded: the seed is printed, and
// TW_E2E_SEED=<seed> scripts/e2e crash replays the same run.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

#include "app/sandbox/numbers.h"
#include "app/sandbox/wallet.h"

#include <cstdlib>
#include <cwchar>
#include <random>

namespace e2e {

namespace {

constexpr int kRounds = 120;
constexpr int kMaxSyncedPresses = 3;     // completed presses before the one in flight
constexpr UINT kKillCode = 77;
// The work is bounded by kRounds; time is no verdict (a loaded machine took
// over 150 s for 109 rounds). The hang guard only ends a run that no longer
// moves: far above the slowest run seen, and it names itself when it trips.
constexpr DWORD kHangGuardMs = 20 * 60 * 1000;
constexpr std::size_t kMaxLog = 40;      // the simulator keeps the newest 40 lines
// The asset selected at start, whose balance the presses raise.
const Asset& kPressed = kAssets[0];
const char* const kStartIdentity = "tdtest_local_c0ffee00c0ffee00c0ff";
const char* const kTmpIdentity = "tdtest_local_0000000000000000dead";

std::uint32_t seedOf() {
  wchar_t buf[32];
  DWORD n = GetEnvironmentVariableW(L"TW_E2E_SEED", buf, 32);
  if (n > 0 && n < 32) return (std::uint32_t)std::wcstoul(buf, nullptr, 10);
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return (std::uint32_t)(t.QuadPart ^ (GetCurrentProcessId() << 16));
}

// The file's record, decoded by the simulator's own strict reader.
bool readRecord(const std::wstring& file, WalletState& rec, std::string& why) {
  std::string bytes;
  if (!readBytes(file, bytes)) {
    why = "state.json is missing or unreadable";
    return false;
  }
  rec = WalletState{};
  if (!decodeState(bytes, rec)) {
    why = "state.json does not parse (" + std::to_string(bytes.size()) + " bytes): \"" + visible(bytes.substr(0, 160)) + "\"";
    return false;
  }
  if (rec.Identity.empty() || !rec.Balances) {
    why = "state.json lacks the identity or the balances";
    return false;
  }
  return true;
}

double pressedOf(const WalletState& r) {
  auto it = r.Balances->find(kPressed.name);
  return it == r.Balances->end() ? 0 : it->second;
}

std::size_t logLines(const WalletState& r) { return r.Activity ? r.Activity->size() : 0; }

// The balance after n presses, added one by one as the simulator adds.
double afterPresses(double start, int n) {
  const double amount = std::strtod(kPressed.faucet, nullptr);
  for (int i = 0; i < n; ++i) start += amount;
  return start;
}

// How many presses (0..maxN) lead from before to after, or -1 when none does:
// the balance and the log grow together, and nothing else changes.
int pressesBetween(const WalletState& before, const WalletState& after, int maxN, std::string& why) {
  if (after.Identity != before.Identity) {
    why = "identity changed to \"" + visible(after.Identity.substr(0, 60)) + "\"";
    return -1;
  }
  for (const auto& [name, amount] : *before.Balances)
    if (name != kPressed.name && (!after.Balances->count(name) || after.Balances->at(name) != amount)) {
      why = "balance of " + name + " changed";
      return -1;
    }
  for (int n = 0; n <= maxN; ++n) {
    if (pressedOf(after) != afterPresses(pressedOf(before), n)) continue;
    if (logLines(after) != logLines(before) + n) {
      why = "balance of " + std::to_string(n) + " presses but " + std::to_string(logLines(after)) + " log lines, started with " +
            std::to_string(logLines(before));
      return -1;
    }
    if (n > 0 && (*after.Activity)[0].find("  " + faucetLine(kPressed)) != 8) {
      why = "newest log line \"" + visible((*after.Activity)[0]) + "\"";
      return -1;
    }
    return n;
  }
  why = std::string(kPressed.symbol) + " balance " + num::formatG(pressedOf(after), 17) +
        " is no whole number of presses (0.." + std::to_string(maxN) + ") from " + num::formatG(pressedOf(before), 17);
  return -1;
}

// What the window shows of the record: identity and the selected balance.
bool showsRecord(HWND w, const WalletState& rec, std::string& why) {
  auto kids = children(w);
  if (kids.size() != kControlCount) {
    why = std::to_string(kids.size()) + " controls";
    return false;
  }
  std::wstring wantBalance = shownAmount(kPressed, num::formatG(pressedOf(rec), 8));
  if (kids[kIdentity].text == wide(rec.Identity) && kids[kBalance].text == wantBalance) return true;
  why = "shows " + utf8(kids[kIdentity].text) + " | " + utf8(kids[kBalance].text) + ", file holds " + rec.Identity + " | " +
        utf8(wantBalance);
  return false;
}

// Waits about us microseconds, finer than Sleep, to land inside a save.
void spin(long long us) {
  LARGE_INTEGER f, t0, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  do QueryPerformanceCounter(&t);
  while ((t.QuadPart - t0.QuadPart) * 1000000 / f.QuadPart < us);
}

// The first failure of one kind, and how many rounds failed that way.
struct Failures {
  int count = 0;
  std::string first;
  void add(int round, const std::string& why) {
    if (count++ == 0) first = "round " + std::to_string(round) + ": " + why;
  }
  std::string detail() const { return first + (count > 1 ? " (and " + std::to_string(count - 1) + " more rounds)" : ""); }
};

}  // namespace

void scenarioCrash() {
  Profile p = makeProfile(L"crash", L"AppData", false);
  std::wstring file = p.local + L"\\Tindlewick\\state.json";
  std::wstring tmp = file + L".tmp";
  makeDirs(parentOf(file));
  writeBytes(file, stateJson({kStartIdentity, defaultBalances(), false, {}, "2025-01-01T00:00:00Z"}));
  // A leftover from an earlier crash, itself a valid record: the start must
  // load state.json, and the first save must write over it.
  writeBytes(tmp, stateJson({kTmpIdentity, {{kPressed.name, "999"}}, false, {"from the temporary file"}, "2025-01-01T00:00:00Z"}));

  const std::uint32_t seed = seedOf();
  line("# crash: seed " + std::to_string(seed) + " (replay: TW_E2E_SEED=" + std::to_string(seed) + " scripts/e2e crash)");
  std::mt19937 rng(seed);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  Failures notStarted, notShown, unreadable, wrongRecord, tmpWithNewRecord, notKilled;
  int kills = 0, beforeSave = 0, afterSave = 0, pressesSaved = 0;
  int midSave = 0, tornTmp = 0;   // kills that left a new state.json.tmp; of those, cut short
  DWORD t0 = GetTickCount();
  for (int round = 1; round <= kRounds; ++round) {
    if (GetTickCount() - t0 > kHangGuardMs) {
      check(false, "hang guard: the crash rounds still running after " + std::to_string(kHangGuardMs / 60000) +
                       " minutes",
            "stopped before round " + std::to_string(round) + " of " + std::to_string(kRounds));
      break;
    }
    WalletState before;
    std::string why;
    if (!readRecord(file, before, why)) {
      unreadable.add(round, "before the start: " + why);
      break;
    }
    // Keep room in the log, so that its length still counts the presses.
    if (logLines(before) + kMaxSyncedPresses + 1 > kMaxLog) {
      before.Activity.emplace();
      std::string bytes;
      encodeState(before, bytes);
      writeBytes(file, bytes);
    }

    std::string tmpBefore;
    bool hadTmp = readBytes(tmp, tmpBefore);

    Proc sim;
    HWND w = nullptr;
    if (!startSim(ctx.appExe, p.env, sim, w)) {
      notStarted.add(round, "no window");
      break;
    }
    if (!showsRecord(w, before, why)) notShown.add(round, why);

    const int synced = uniform(0, kMaxSyncedPresses);
    for (int i = 0; i < synced; ++i) press(w, kFaucet);
    // The press in flight, and the kill at a random moment after it: half of
    // the rounds within 4 ms (where the save runs), the rest within 40 ms.
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(kControls[kFaucet].id, BN_CLICKED), 0);
    if (uniform(0, 1) == 0) spin(uniform(0, 4000));
    else Sleep((DWORD)uniform(0, 40));
    TerminateProcess(sim.handle, kKillCode);
    DWORD code = 0;
    if (!waitExit(sim, kWaitMs, code) || code != kKillCode) {
      notKilled.add(round, "exit code " + std::to_string(code));
      break;
    }
    ++kills;

    std::string tmpAfter;
    bool tmpThere = readBytes(tmp, tmpAfter);
    WalletState after;
    if (!readRecord(file, after, why)) {
      unreadable.add(round, "after the kill: " + why);
      break;
    }
    int n = pressesBetween(before, after, synced + 1, why);
    if (n != synced && n != synced + 1) {
      wrongRecord.add(round, n < 0 ? why : std::to_string(n) + " presses saved, " + std::to_string(synced) + " completed");
      break;
    }
    (n == synced ? beforeSave : afterSave)++;
    pressesSaved += n;
    if (tmpThere) {
      if (!hadTmp || tmpAfter != tmpBefore) {
        ++midSave;
        WalletState partial;
        if (!decodeState(tmpAfter, partial)) ++tornTmp;
      }
      // The rename removes the temporary file: one still there means the
      // press in flight never reached state.json.
      if (n != synced) tmpWithNewRecord.add(round, "state.json.tmp left beside the record of the press in flight");
    }
  }
  DWORD took = GetTickCount() - t0;

  line("# crash: " + std::to_string(kills) + " kills in " + std::to_string(took / 1000) + " s: " + std::to_string(beforeSave) +
       " before the save of the press in flight, " + std::to_string(afterSave) + " after it; " + std::to_string(midSave) +
       " inside a save (a new state.json.tmp left, " + std::to_string(tornTmp) + " of them cut short); " + std::to_string(pressesSaved) + " presses saved");
  check(notStarted.count == 0 && notKilled.count == 0 && kills == kRounds,
        std::to_string(kRounds) + " starts, each killed by TerminateProcess",
        notStarted.count ? notStarted.detail() : notKilled.count ? notKilled.detail() : std::to_string(kills) + " kills");
  check(unreadable.count == 0, "after every kill state.json exists and parses", unreadable.detail());
  check(wrongRecord.count == 0, "after every kill state.json holds the record before or after the press in flight",
        wrongRecord.detail());
  check(tmpWithNewRecord.count == 0, "a leftover state.json.tmp only beside the record before the press in flight",
        tmpWithNewRecord.detail());
  check(notShown.count == 0, "every start shows the surviving record (a leftover state.json.tmp is ignored)",
        notShown.detail());
  if (kills != kRounds || unreadable.count || wrongRecord.count) return;

  // After all that, an ordinary run: it loads, saves over any leftover and
  // ends cleanly.
  WalletState last;
  std::string why;
  readRecord(file, last, why);
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(ctx.appExe, p.env, sim, w), "after the kills: the window opens")) return;
  check(showsRecord(w, last, why), "after the kills: the last record is shown", why);
  press(w, kFaucet);
  DWORD code = 1;
  check(closeSim(w, sim, code) && code == 0, "after the kills: closing ends the process with 0");
  WalletState closed;
  bool read = readRecord(file, closed, why);
  check(read && pressesBetween(last, closed, 1, why) == 1, "after the kills: one more press saved", why);
  check(!fileExists(tmp), "after the kills: a completed save leaves no state.json.tmp");
  removeTree(p.root);
}

}  // namespace e2e
