// The simulator's state file: the exact layout it writes, local and UTC
// times, and how it treats files it did not write itself (one it could not
// read or use is kept, byte for byte, under the first free name of
// state.json.bad, state.json.bad.2, ..., never written over).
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
// simulator cannot use is not written over: the first save moves it to the
// first free kept name (state.json.bad is taken here by an older one, which
// stays as it is) before it writes the fresh record.
void loadingRules() {
  Profile p = makeProfile(L"state-load", L"AppData", false);
  std::wstring file = p.local + L"\\Tindlewick\\state.json";
  std::wstring bad = file + L".bad";
  std::wstring bad2 = file + L".bad.2";
  const std::string older = "an older state.json.bad";
  makeDirs(parentOf(file));
  for (const auto& c : loadCases()) {
    std::string what = std::string("load ") + c.name;
    writeBytes(file, c.file);
    writeBytes(bad, older);
    DeleteFileW(bad2.c_str());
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
    readBytes(bad, keptBad);
    checkEq(keptBad, older, what + ": the older state.json.bad left as it was");
    std::string kept2;
    const bool kept2There = readBytes(bad2, kept2);
    if (c.accepted) {
      check(!kept2There, what + ": an accepted file is replaced, nothing more kept");
    } else {
      check(kept2There && kept2 == c.file, what + ": the rejected file is kept as state.json.bad.2, byte for byte",
            std::to_string(kept2.size()) + " bytes: \"" + visible(kept2.substr(0, 80)) + "\"");
    }
  }
}

// A valid file held open with no sharing (as a backup tool or a scanner
// holds one) while the simulator starts, for longer than it waits for it:
// the window opens on a fresh sandbox, and no save writes over the file while
// it is held. Once it is let go, the next save keeps it as state.json.bad,
// byte for byte, and writes the record shown.
void heldAtStartUp() {
  const std::string what = "held at start-up";
  Profile p = makeProfile(L"state-held", L"AppData", false);
  const std::wstring file = p.local + L"\\Tindlewick\\state.json";
  const std::wstring bad = file + L".bad";
  makeDirs(parentOf(file));
  const std::string users = validFile();
  writeBytes(file, users);
  HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (!check(holder != INVALID_HANDLE_VALUE, what + ": the driver holds state.json with no sharing")) return;
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(ctx.appExe, p.env, sim, w), what + ": the window opens")) {
    CloseHandle(holder);
    return;
  }
  auto kids = children(w);
  const std::wstring id = kids.size() == kControlCount ? kids[kIdentity].text : L"";
  check(isIdentity(id) && id != wide(kKeptIdentity), what + ": a fresh sandbox while the file cannot be read",
        utf8(id));
  press(w, kFaucet);
  CloseHandle(holder);
  std::string onDisk;
  readBytes(file, onDisk);
  check(onDisk == users && !fileExists(bad), what + ": a press while it is held writes nothing",
        std::to_string(onDisk.size()) + " bytes: \"" + visible(onDisk.substr(0, 80)) + "\"");

  press(w, kFaucet);
  DWORD code = 0;
  if (!check(closeSim(w, sim, code) && code == 0, what + ": closing ends the process with 0")) return;
  std::string kept;
  check(readBytes(bad, kept) && kept == users, what + ": once let go, the file is kept as state.json.bad, byte for byte",
        visible(kept.substr(0, 80)));
  readBytes(file, onDisk);
  WalletState rec;
  check(decodeState(onDisk, rec) && wide(rec.Identity) == id && rec.Activity && rec.Activity->size() == 4,
        what + ": state.json holds the record shown, both presses in its log", visible(onDisk.substr(0, 80)));
}

// Two unusable files, one after the other, each met by a run that saves:
// the second is kept beside the first, which it never replaces; and a folder
// at a kept name is passed over.
void twoUnusableFiles() {
  Profile p = makeProfile(L"state-two", L"AppData", false);
  const std::wstring file = p.local + L"\\Tindlewick\\state.json";
  makeDirs(parentOf(file));
  makeDirs(file + L".bad.2");
  const std::string first = "\xEF\xBB\xBF" + validFile();
  const std::string second = validFile() + "\nx";
  const std::wstring keptAs[] = {file + L".bad", file + L".bad.3"};
  const std::string bytes[] = {first, second};
  for (int run = 0; run < 2; ++run) {
    const std::string what = run == 0 ? "first unusable file" : "second unusable file";
    writeBytes(file, bytes[run]);
    Proc sim;
    HWND w = nullptr;
    if (!check(startSim(ctx.appExe, p.env, sim, w), what + ": the window opens")) return;
    press(w, kFaucet);
    DWORD code = 0;
    if (!check(closeSim(w, sim, code) && code == 0, what + ": closing ends the process with 0")) return;
  }
  for (int k = 0; k < 2; ++k) {
    std::string kept;
    const std::string name = utf8(keptAs[k].substr(parentOf(keptAs[k]).size() + 1));
    check(readBytes(keptAs[k], kept) && kept == bytes[k],
          std::string(k == 0 ? "first" : "second") + " unusable file: kept as " + name + ", byte for byte",
          std::to_string(kept.size()) + " bytes: \"" + visible(kept.substr(0, 80)) + "\"");
  }
  check(dirExists(file + L".bad.2") && listTree(file + L".bad.2").empty(),
        "second unusable file: the folder at state.json.bad.2 passed over, left as it was");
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
  heldAtStartUp();
  twoUnusableFiles();
  longLog();
}

}  // namespace e2e
