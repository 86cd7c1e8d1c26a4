// The simulator's state file: the exact layout it writes, local and UTC
// times, and how it treats files it did not write itself (one it cannot use
// is kept, byte for byte, as state.json.bad).
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

#include "app/sandbox/wallet.h"

#include <algorithm>
#include <cstdio>

namespace e2e {

namespace {

// A zone of UTC+05:30 with no daylight saving, in the form both Wine and the
// C runtime read. Half an hour apart from any whole-hour zone, so a wrong
// zone cannot pass by chance.
const wchar_t* const kTz = L"TWT-05:30";
const long long kTzOffset = 5 * 3600 + 30 * 60;

long long unixNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
  return (long long)(u.QuadPart / 10000000ULL) - 11644473600LL;
}

SYSTEMTIME civil(long long unixSeconds) {
  ULARGE_INTEGER u;
  u.QuadPart = (ULONGLONG)(unixSeconds + 11644473600LL) * 10000000ULL;
  FILETIME ft{u.LowPart, u.HighPart};
  SYSTEMTIME st{};
  FileTimeToSystemTime(&ft, &st);
  return st;
}

std::string clock(long long s) {
  SYSTEMTIME t = civil(s);
  char b[16];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
  return b;
}

std::string stamp(long long s) {
  SYSTEMTIME t = civil(s);
  char b[32];
  std::snprintf(b, sizeof b, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return b;
}

// The index in [t0, t1] whose rendering matches, or -1.
long long findSecond(long long t0, long long t1, const std::string& text, std::string (*render)(long long),
                     long long offset) {
  for (long long s = t0; s <= t1; ++s)
    if (render(s + offset) == text) return s;
  return -1;
}

std::vector<std::string> fileLines(const std::string& f) {
  std::vector<std::string> out;
  size_t b = 0;
  while (true) {
    size_t e = f.find('\n', b);
    out.push_back(f.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  return out;
}

// The text of a JSON string line such as `    "abc",`.
std::string quoted(const std::string& line) {
  size_t b = line.find('"'), e = line.rfind('"');
  return (b == std::string::npos || e <= b) ? "" : line.substr(b + 1, e - b - 1);
}

std::string tail(const std::string& s, size_t k) { return s.size() >= k ? s.substr(k) : std::string(); }

const Balances kDefaultBalances = defaultBalances();
// The file's lines before the first log line: the brace, the identity, the
// balances' opening line, one line per balance, their closing line and the
// log's opening line.
const size_t kLinesBeforeLog = 5 + kAssetCount;
// The line of a balance, by the asset's place in name order.
size_t balanceLine(const std::string& name) {
  size_t k = 0;
  while (k < kDefaultBalances.size() && kDefaultBalances[k].first != name) ++k;
  return 3 + k;
}
const Asset& kFirst = kAssets[0];

const char* const kWorkedIdentity = "tdtest_local_4f1c9a07e2b85d3160ab";

void workedExample() {
  // Wine takes the local zone from the Unix side of each process, which a
  // started process inherits from the Wine session, not from the environment
  // block it is given: scripts/e2e exports TZ for the whole session.
  TIME_ZONE_INFORMATION tz;
  DWORD kind = GetTimeZoneInformation(&tz);
  if (!check(tz.Bias == -kTzOffset / 60 && kind != TIME_ZONE_ID_DAYLIGHT, "worked example: the session runs at UTC+05:30",
             "bias " + std::to_string(tz.Bias) + " min; run through scripts/e2e, which sets TZ=" + utf8(kTz)))
    return;
  Profile p = makeProfile(L"state-worked", L"AppData", false);
  std::wstring file = p.local + L"\\Tindlewick\\state.json";
  makeDirs(parentOf(file));
  writeBytes(file, stateJson({kWorkedIdentity, kDefaultBalances, false, {kDefaultLine1, kDefaultLine2}, "2025-03-14T09:00:00Z"}));
  Env env = p.env;

  long long t0 = unixNow();
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(ctx.appExe, env, sim, w), "worked example: the window opens")) return;
  auto kids = children(w);
  check(kids.size() == kControlCount && kids[kIdentity].text == wide(kWorkedIdentity),
        "worked example: the stored identity is shown");
  press(w, kFaucet);
  press(w, kFaucet);
  long long t1 = unixNow();
  kids = children(w);
  check(kids.size() == kControlCount && kids[kBalance].text == L"1.45 tBTC", "worked example: the balance shows 1.45 tBTC");

  std::string f;
  readBytes(file, f);
  auto lines = fileLines(f);
  // The log lines, two of the presses and the two default ones, then "],",
  // updated_at and "}".
  const size_t lineCount = kLinesBeforeLog + 4 + 3;
  if (!check(lines.size() == lineCount, "worked example: " + std::to_string(lineCount) + " lines",
             std::to_string(lines.size()) + " lines: " + visible(f))) {
    DWORD code;
    closeSim(w, sim, code);
    return;
  }
  const size_t btcLine = balanceLine(kFirst.name);
  const bool lastBalance = btcLine == 2 + kAssetCount;   // the one without a comma
  checkEq(lines[btcLine], std::string("    \"") + kFirst.name + "\": 1.4500000000000002" + (lastBalance ? "" : ","),
          "worked example: balance line");
  std::string l9 = quoted(lines[kLinesBeforeLog]), l10 = quoted(lines[kLinesBeforeLog + 1]);
  const std::string msg = "  " + faucetLine(kFirst);
  bool shape = l9.size() == 8 + msg.size() && l10.size() == 8 + msg.size() && l9.substr(8) == msg && l10.substr(8) == msg;
  long long s9 = shape ? findSecond(t0, t1, l9.substr(0, 8), clock, kTzOffset) : -1;
  long long s10 = shape ? findSecond(t0, t1, l10.substr(0, 8), clock, kTzOffset) : -1;
  check(shape && s9 >= 0 && s10 >= 0 && s9 >= s10,
        "worked example: two log lines, newest first, in local time (UTC+05:30)",
        "lines \"" + l9 + "\", \"" + l10 + "\"; local time during the presses " + clock(t0 + kTzOffset) + " to " +
            clock(t1 + kTzOffset));
  std::string at = updatedAtOf(f);
  check(findSecond(t0, t1, at, stamp, 0) >= 0, "worked example: updated_at is the UTC time of the last save",
        "\"" + at + "\", UTC during the presses " + stamp(t0) + " to " + stamp(t1));
  checkEq(f,
          stateJson({kWorkedIdentity,
                     defaultBalancesWith(kFirst.name, "1.4500000000000002"),
                     false,
                     {l9, l10, kDefaultLine1, kDefaultLine2},
                     at}),
          "worked example: the file's exact layout");
  DWORD code = 0;
  check(closeSim(w, sim, code) && code == 0, "worked example: closing ends the process with 0");
}

struct LoadCase {
  const char* name;
  std::string file;
  bool accepted;
  // When accepted: what the window shows, and the file written at close.
  const wchar_t* balance;
  const wchar_t* activity;
  StateText after;
};

const char* const kKeptIdentity = "tdtest_local_aaaaaaaaaaaaaaaaaaaa";

std::string validFile() {
  return stateJson({kKeptIdentity, kDefaultBalances, false, {"kept line"}, "2025-01-01T00:00:00Z"});
}

std::vector<LoadCase> loadCases() {
  std::string q = std::string("\"") + kKeptIdentity + "\"";
  // A known asset other than the selected one, beside an unknown name: both kept.
  const std::string other = kAssets[kAssetCount - 1].name;
  Balances unknownKept = {{"Bitcoin Testnet", "-2.5"}, {other, "1"}, {"Testcoin", "5"}};
  std::sort(unknownKept.begin(), unknownKept.end());
  return {
      {"{}", "{}", false, nullptr, nullptr, {}},
      {"null", "null", false, nullptr, nullptr, {}},
      {"empty file", "", false, nullptr, nullptr, {}},
      {"byte-order mark", "\xEF\xBB\xBF" + validFile(), false, nullptr, nullptr, {}},
      {"trailing text", validFile() + "\nx", false, nullptr, nullptr, {}},
      {"string balance", "{\"identity\": " + q + ", \"balances\": {\"Bitcoin Testnet\": \"1.25\"}}", false, nullptr, nullptr, {}},
      {"empty identity", "{\"identity\": \"\", \"balances\": {\"Bitcoin Testnet\": 2}}", false, nullptr, nullptr, {}},
      {"a balance out of range", "{\"identity\": " + q + ", \"balances\": {\"Bitcoin Testnet\": 1e400}}", false, nullptr,
       nullptr, {}},
      {"activity null",
       "{\"identity\": " + q + ", \"balances\": {\"Bitcoin Testnet\": 2}, \"activity\": null, \"extra\": [1, 2]}",
       true, L"2 tBTC", L"", {kKeptIdentity, {{"Bitcoin Testnet", "2"}}, true, {}, ""}},
      {"unknown balance key",
       "{\"identity\": " + q + ", \"balances\": {\"Testcoin\": 5, \"" + other + "\": 1, \"Bitcoin Testnet\": -2.5}, "
                                 "\"activity\": [\"a\"], \"updated_at\": \"whenever\"}",
       true, L"-2.5 tBTC", L"a", {kKeptIdentity, unknownKept, false, {"a"}, ""}},
      {"empty balances", "{\"identity\": " + q + ", \"balances\": {}, \"activity\": []}", true, L"0 tBTC", L"",
       {kKeptIdentity, {}, false, {}, ""}},
      {"keys in other letter case",
       "{\"IDENTITY\": " + q + ", \"Balances\": {\"Bitcoin Testnet\": 0.3}, \"Activity\": [\"b\"]}", true, L"0.3 tBTC", L"b",
       {kKeptIdentity, {{"Bitcoin Testnet", "0.3"}}, false, {"b"}, ""}},
  };
}

// Each row: what the window shows, and the file written at close. A file the
// simulator cannot use is not written over: the first save renames it to
// state.json.bad (over an older one) before it writes the fresh record.
void loadingRules() {
  Profile p = makeProfile(L"state-load", L"AppData", false);
  std::wstring file = p.local + L"\\Tindlewick\\state.json";
  std::wstring bad = file + L".bad";
  const std::string older = "an older state.json.bad";
  makeDirs(parentOf(file));
  for (const auto& c : loadCases()) {
    std::string what = std::string("load ") + c.name;
    writeBytes(file, c.file);
    writeBytes(bad, older);
    Proc sim;
    HWND w = nullptr;
    if (!check(startSim(ctx.appExe, p.env, sim, w), what + ": the window opens")) continue;
    auto kids = children(w);
    if (kids.size() != kControlCount) {
      check(false, what + ": " + kControlCountWord + " controls");
      continue;
    }
    std::wstring id = kids[kIdentity].text;
    std::string onDisk;
    readBytes(file, onDisk);
    std::string keptBad;
    check(onDisk == c.file && readBytes(bad, keptBad) && keptBad == older,
          what + ": start-up neither writes nor moves the file");
    if (c.accepted) {
      check(id == wide(kKeptIdentity) && kids[kBalance].text == c.balance && kids[kActivity].text == c.activity,
            what + ": accepted as written",
            "shows " + utf8(id) + " | " + utf8(kids[kBalance].text) + " | \"" + visible(kids[kActivity].text) + "\"");
    } else {
      check(isIdentity(id) && id != wide(kKeptIdentity) && kids[kBalance].text == shownAmount(kFirst, kFirst.balance) &&
                kids[kActivity].text == kDefaultActivity,
            what + ": rejected, a fresh sandbox",
            "shows " + utf8(id) + " | " + utf8(kids[kBalance].text) + " | \"" + visible(kids[kActivity].text) + "\"");
    }
    DWORD code = 0;
    if (!check(closeSim(w, sim, code) && code == 0, what + ": closing ends the process with 0")) continue;
    readBytes(file, onDisk);
    StateText want = c.accepted ? c.after : StateText{utf8(id), kDefaultBalances, false, {kDefaultLine1, kDefaultLine2}, ""};
    want.updatedAt = updatedAtOf(onDisk);
    check(isUtcStamp(want.updatedAt), what + ": updated_at stamped at close", want.updatedAt);
    checkEq(onDisk, stateJson(want), what + ": the file written at close");
    keptBad.clear();
    const bool badThere = readBytes(bad, keptBad);
    if (c.accepted) {
      checkEq(keptBad, older, what + ": an accepted file is replaced, state.json.bad left alone");
    } else {
      check(badThere && keptBad == c.file, what + ": the rejected file is kept as state.json.bad, byte for byte",
            std::to_string(keptBad.size()) + " bytes: \"" + visible(keptBad.substr(0, 80)) + "\"");
    }
  }
}

// While the rejected file cannot be moved aside (a folder named
// state.json.bad stands in the way), no save writes over it; once the way is
// clear, the next run's first save keeps it and writes the fresh record.
void rejectedFileThatCannotMove() {
  Profile p = makeProfile(L"state-stuck", L"AppData", false);
  std::wstring file = p.local + L"\\Tindlewick\\state.json";
  std::wstring bad = file + L".bad";
  makeDirs(bad);
  const std::string users = "\xEF\xBB\xBF" + validFile();
  writeBytes(file, users);
  for (int run = 0; run < 2; ++run) {
    const std::string what = run == 0 ? "state.json.bad a folder" : "the folder gone";
    if (run == 1) RemoveDirectoryW(bad.c_str());
    Proc sim;
    HWND w = nullptr;
    if (!check(startSim(ctx.appExe, p.env, sim, w), what + ": the window opens")) return;
    auto kids = children(w);
    const std::wstring id = kids.size() == kControlCount ? kids[kIdentity].text : L"";
    press(w, kFaucet);
    DWORD code = 0;
    if (!check(closeSim(w, sim, code) && code == 0, what + ": closing ends the process with 0")) return;
    std::string onDisk, kept;
    readBytes(file, onDisk);
    if (run == 0) {
      check(onDisk == users && dirExists(bad), what + ": neither the press nor the close writes over the file",
            std::to_string(onDisk.size()) + " bytes: \"" + visible(onDisk.substr(0, 80)) + "\"");
    } else {
      const bool keptThere = readBytes(bad, kept);
      check(keptThere && kept == users, what + ": the file is kept as state.json.bad, byte for byte");
      WalletState rec;
      check(decodeState(onDisk, rec) && wide(rec.Identity) == id && id != wide(kKeptIdentity),
            what + ": state.json holds the fresh record shown", visible(onDisk.substr(0, 80)));
    }
  }
}

void longLog() {
  Profile p = makeProfile(L"state-log", L"AppData", false);
  std::wstring file = p.local + L"\\Tindlewick\\state.json";
  makeDirs(parentOf(file));
  std::vector<std::string> log;
  std::wstring shown;
  for (int i = 1; i <= 100; ++i) {
    log.push_back("line " + std::to_string(i));
    shown += (i > 1 ? L"\r\n" : L"") + std::wstring(L"line ") + std::to_wstring(i);
  }
  writeBytes(file, stateJson({kKeptIdentity, kDefaultBalances, false, log, "2025-01-01T00:00:00Z"}));
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(ctx.appExe, p.env, sim, w), "100-line log: the window opens")) return;
  auto kids = children(w);
  check(kids.size() == kControlCount && kids[kActivity].text == shown, "100-line log: shown whole");
  press(w, kFaucet);
  std::string f;
  readBytes(file, f);
  auto lines = fileLines(f);
  // The lines before the log, 40 log lines, then "],", updated_at and "}".
  const size_t first = kLinesBeforeLog;
  bool ok = lines.size() == first + 40 + 3 && tail(quoted(lines[first]), 8) == "  " + faucetLine(kFirst) &&
            quoted(lines[first + 1]) == "line 1" && quoted(lines[first + 39]) == "line 39";
  check(ok, "100-line log: cut to 40 lines at the next line", std::to_string(lines.size()) + " lines");
  kids = children(w);
  const std::wstring& box = kids[kActivity].text;
  size_t n = 1;
  for (size_t k = box.find(L"\r\n"); k != std::wstring::npos; k = box.find(L"\r\n", k + 2)) ++n;
  checkEq((long long)n, 40, "100-line log: the box shows 40 lines");
  DWORD code = 0;
  closeSim(w, sim, code);
}

}  // namespace

void scenarioStateFile() {
  workedExample();
  loadingRules();
  rejectedFileThatCannotMove();
  longLog();
}

}  // namespace e2e
