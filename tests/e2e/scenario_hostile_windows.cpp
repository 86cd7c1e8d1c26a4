// Hostile state files: huge, deeply nested, malformed. Whatever lies in
// state.json, the simulator opens its window within a bound, shows the file's
// record or a fresh one, answers the faucet and closes cleanly; a file it
// cannot use is kept as state.json.bad.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

#include "app/sandbox/wallet.h"

#include <algorithm>
#include <cstdio>

namespace e2e {

namespace {

// Every file here opens in well under a second under Wine on this machine,
// the 50 MB ones included, and a press (which writes the whole record,
// 100,000 balances too) is answered as fast; the times are printed, never
// judged: a loaded machine is slower, and speed is the bench's. What is
// judged is what the window shows. The waits are hang guards far above any
// machine's time, which a parser of quadratic time (hours for these files)
// still trips; each names itself when it does. Reading 50 MB from disk
// takes longer, so those cases get the longer guard.
constexpr DWORD kWindowMs = 3 * 60 * 1000;
constexpr DWORD kBigWindowMs = 6 * 60 * 1000;
constexpr DWORD kPressMs = 3 * 60 * 1000;
const char* const kStoredIdentity = "tdtest_local_badf00dbadf00dbadf00";
const char* const kUpdated = "2025-01-01T00:00:00Z";
// A loaded record holds 2.5 tBTC, a fresh one 1.25: the label tells them apart.
const Asset& kFirst = kAssets[0];
const Balances kBalances = defaultBalancesWith(kFirst.name, "2.5");

struct Case {
  const char* name;
  std::string file;
  bool loaded;             // the file's record is shown; else a fresh default one
  std::string identity;    // when loaded: the identity shown (UTF-8)
  DWORD windowBound;       // the hang guard for the window to appear and answer
  std::size_t balances = kAssetCount;   // entries written back at close
  std::size_t logAfter = 0;   // log lines written back at close, after one press
};

// A valid record whose log of 800,000 lines passes 50 MB.
Case hugeLog() {
  std::vector<std::string> log;
  const std::string filler = " Local faucet added 0.1 tBTC, kept for a long time";
  for (int i = 0; i < 800000; ++i) log.push_back(std::to_string(i) + filler);
  // The press cuts the log to its newest 40 lines.
  return {"50 MB activity log", stateJson({kStoredIdentity, kBalances, false, log, kUpdated}), true, kStoredIdentity, kBigWindowMs,
          kAssetCount, 40};
}

Case hugeSpace() {
  std::string f = stateJson({kStoredIdentity, kBalances, false, {"a line"}, kUpdated});
  // White space between every token of the record and after it.
  std::string spaced = "{" + std::string(25u << 20, ' ') + f.substr(1) + std::string(25u << 20, '\n');
  return {"50 MB of white space", spaced, true, kStoredIdentity, kBigWindowMs, kAssetCount, 2};
}

Case deepArrays() {
  return {"a million nested arrays", std::string(1000000, '['), false, "", kWindowMs, kAssetCount, 3};
}

Case deepMember() {
  std::string f = stateJson({kStoredIdentity, kBalances, false, {"a line"}, kUpdated});
  f.pop_back();   // the closing brace
  f += ",\n  \"extra\": " + std::string(1000000, '[') + std::string(1000000, ']') + "\n}";
  return {"a million nested arrays in an extra member", f, false, "", kWindowMs, kAssetCount, 3};
}

Case hugeIdentity() {
  std::string id = "tdtest_local_" + std::string(10u << 20, 'a');
  return {"ten-megabyte identity", stateJson({id, kBalances, false, {"a line"}, kUpdated}), true, id, kWindowMs,
          kAssetCount, 2};
}

Case manyBalances() {
  Balances b = kBalances;
  for (int i = 0; i < 100000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Testcoin %06d", i);
    b.push_back({name, std::to_string(i)});
  }
  std::sort(b.begin(), b.end());
  return {"a hundred thousand balances", stateJson({kStoredIdentity, b, false, {"a line"}, kUpdated}), true, kStoredIdentity,
          kWindowMs, b.size(), 2};
}

Case badUtf8() {
  // A lone continuation byte, an overlong slash, an encoded surrogate, a
  // sequence cut short, bytes that never occur in UTF-8, an overlong U+07FF.
  std::string id = std::string("tdtest_local_") + "\x80" + "x" + "\xC0\xAF" + "y" + "\xED\xA0\x80" + "z" + "\xF0\x9F\x98" +
                   "\xFF\xFE" + "w" + "\xE0\x9F\xBF";
  // Written out, not computed by the simulator's own repair: one U+FFFD for
  // each maximal subpart.
  const std::string r = "\xEF\xBF\xBD";
  const std::string shown = "tdtest_local_" + r + "x" + r + r + "y" + r + r + r + "z" + r + r + r + "w" + r + r + r;
  std::string f = stateJson({id, kBalances, false, {"\xC3(", "ok \xE2\x80\x94 \xF8\x88\x80\x80\x80"}, kUpdated});
  return {"invalid UTF-8 in strings", f, true, shown, kWindowMs, kAssetCount, 3};
}

// Numbers far longer than a double needs: read in time proportional to their
// length (a C runtime's strtod takes time growing with the square of it).
Case longBalance() {
  // A million digits, 2.5 once rounded.
  Balances b = defaultBalancesWith(kFirst.name, "2.4" + std::string(999998, '9'));
  return {"a balance of a million digits", stateJson({kStoredIdentity, b, false, {"a line"}, kUpdated}), true, kStoredIdentity,
          kBigWindowMs, kAssetCount, 2};
}

Case longIgnoredNumber() {
  std::string f = stateJson({kStoredIdentity, kBalances, false, {"a line"}, kUpdated});
  f.pop_back();  // the closing brace
  f += ",\n  \"extra\": 0." + std::string(999999, '7') + "\n}";
  return {"a million-digit number in an extra member", f, true, kStoredIdentity, kBigWindowMs, kAssetCount, 2};
}

Case truncated() {
  std::string f = stateJson({kStoredIdentity, kBalances, false, {"a line", "another line"}, kUpdated});
  return {"a truncated file", f.substr(0, f.size() / 2), false, "", kWindowMs, kAssetCount, 3};
}

// The n-th child window (creation order), without reading any texts.
HWND nthChild(HWND w, int n) {
  HWND c = GetWindow(w, GW_CHILD);
  for (int i = 0; c && i < n; ++i) c = GetWindow(c, GW_HWNDNEXT);
  return c;
}

// The length of a control's text and at most its first `head` characters:
// a ten-megabyte text need not cross the process boundary to be checked.
std::wstring textHead(HWND w, std::size_t head, std::size_t& length) {
  DWORD_PTR len = 0, got = 0;
  length = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kWaitMs, &len)) return L"(no answer)";
  length = len;
  std::wstring buf(std::min<std::size_t>(len, head) + 1, L'\0');
  if (!SendMessageTimeoutW(w, WM_GETTEXT, buf.size(), (LPARAM)buf.data(), SMTO_NORMAL, kWaitMs, &got)) return L"(no answer)";
  buf.resize(std::min<std::size_t>(got, buf.size() - 1));
  return buf;
}

void runCase(const Profile& p, const Case& c) {
  const std::string what = c.name;
  const std::wstring file = p.local + L"\\Tindlewick\\state.json";
  const std::wstring bad = file + L".bad";
  DeleteFileW(bad.c_str());
  if (!check(writeBytes(file, c.file), what + ": the file is written")) return;

  DWORD t0 = GetTickCount();
  Proc sim;
  if (!start(ctx.appExe, L"", p.env, sim)) {
    check(false, what + ": the simulator starts");
    return;
  }
  // Visible, and its thread through with everything the start-up queued.
  HWND w = waitSim(sim.pid, c.windowBound);
  DWORD windowMs = GetTickCount() - t0;
  if (!check(w != nullptr, what + ": the window appears and answers",
             w ? "took " + std::to_string(windowMs) + " ms"
               : std::string(running(sim) ? "hang guard: no visible window" : "the process ended") + " after " +
                     std::to_string(windowMs) + " ms")) {
    DWORD code = 0;
    if (waitExit(sim, 0, code)) line("# hostile: " + what + ": exit code " + std::to_string(code));
    // A simulator still busy with the file would slow the cases after it.
    TerminateProcess(sim.handle, 1);
    waitExit(sim, kWaitMs, code);
    return;
  }

  HWND balance = nthChild(w, kBalance), identity = nthChild(w, kIdentity);
  std::size_t idLength = 0;
  std::wstring id = textHead(identity, 64, idLength);
  std::wstring shownBalance = getText(balance);
  if (c.loaded) {
    // Whose record it is: the identity's first 64 characters (all of a usual
    // one). Whether a huge identity is shown whole is the window's business.
    std::wstring want = wide(c.identity);
    std::size_t head = std::min<std::size_t>(want.size(), 64);
    check(id == want.substr(0, head) && idLength >= head && idLength <= want.size() && shownBalance == L"2.5 tBTC",
          what + ": the file's record is shown",
          "identity \"" + visible(id) + "\" (" + std::to_string(idLength) + " characters, want " +
              std::to_string(want.size()) + "), balance " + utf8(shownBalance));
  } else {
    check(isIdentity(id) && shownBalance == shownAmount(kFirst, kFirst.balance), what + ": a fresh sandbox is shown",
          "identity \"" + visible(id) + "\", balance " + utf8(shownBalance));
  }

  DWORD t1 = GetTickCount();
  press(w, kFaucet);
  const std::wstring wantCredited = c.loaded ? L"2.6 tBTC" : shownAmount(kFirst, kFirst.afterFaucet);
  std::wstring credited = getText(balance);
  // The press's answer, waited for by rounds under the hang guard.
  while (credited != wantCredited && GetTickCount() - t1 < kPressMs) {
    Sleep(50);
    credited = getText(balance);
  }
  DWORD pressMs = GetTickCount() - t1;
  check(credited == wantCredited, what + ": a faucet press is answered",
        "balance " + utf8(credited) + ", want " + utf8(wantCredited) + ", after " + std::to_string(pressMs) + " ms" +
            (pressMs >= kPressMs ? " (hang guard)" : ""));
  line("# hostile: " + what + ": " + std::to_string(c.file.size()) + " bytes, window after " + std::to_string(windowMs) +
       " ms, faucet answered in " + std::to_string(pressMs) + " ms, identity box " + std::to_string(idLength) +
       " characters");

  DWORD code = 1;
  if (!check(closeSim(w, sim, code) && code == 0, what + ": closing ends the process with 0")) {
    TerminateProcess(sim.handle, 1);
    waitExit(sim, kWaitMs, code);
    return;
  }
  // The record written at close is whole and valid UTF-8: the next start
  // reads it back.
  std::string bytes;
  WalletState rec;
  bool decoded = readBytes(file, bytes) && decodeState(bytes, rec);
  bool utf8Valid = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), (int)bytes.size(), nullptr, 0) > 0;
  bool same = decoded && utf8Valid && rec.Identity == (c.loaded ? c.identity : utf8(id)) && rec.Balances &&
              rec.Balances->size() == c.balances && rec.Activity && rec.Activity->size() == c.logAfter;
  check(same, what + ": the file written at close holds the shown record",
        !decoded ? "does not parse: \"" + visible(bytes.substr(0, 160)) + "\""
                 : (utf8Valid ? std::string() : "not valid UTF-8; ") + "identity \"" +
                       visible(rec.Identity.substr(0, 64)) + "\", " +
                       std::to_string(rec.Balances ? rec.Balances->size() : 0) + " balances (want " +
                       std::to_string(c.balances) + "), " + std::to_string(rec.Activity ? rec.Activity->size() : 0) +
                       " log lines (want " + std::to_string(c.logAfter) + ")");
  // Only a file the simulator could not use is moved aside, and then whole.
  std::string kept;
  const bool keptThere = readBytes(bad, kept);
  if (c.loaded) {
    check(!keptThere, what + ": no state.json.bad beside a file that loaded");
  } else {
    check(keptThere && kept == c.file, what + ": the file is kept as state.json.bad, byte for byte",
          keptThere ? std::to_string(kept.size()) + " bytes, want " + std::to_string(c.file.size()) : "missing");
  }
}

}  // namespace

void scenarioHostile() {
  Profile p = makeProfile(L"hostile", L"AppData", false);
  makeDirs(p.local + L"\\Tindlewick");
  // One case at a time: the largest files are built only when needed.
  Case (*const cases[])() = {hugeLog,      hugeSpace,   deepArrays,        deepMember, hugeIdentity,
                             manyBalances, longBalance, longIgnoredNumber, badUtf8,    truncated};
  for (auto make : cases) runCase(p, make());
  removeTree(p.root);
}

}  // namespace e2e
