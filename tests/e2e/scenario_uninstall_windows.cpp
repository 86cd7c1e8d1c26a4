// The uninstaller: its two boxes, what it removes and what it leaves.
#include "tests/e2e/scenarios_windows.h"

namespace e2e {

namespace {

std::vector<std::wstring> multiSz(const RegValue& v) {
  std::vector<std::wstring> out;
  if (!v.found) return out;
  std::wstring all((const wchar_t*)v.data.data(), v.data.size() / 2);
  size_t b = 0;
  while (b < all.size()) {
    size_t e = all.find(L'\0', b);
    if (e == std::wstring::npos) e = all.size();
    out.push_back(all.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

const wchar_t* const kSessionManager = L"System\\CurrentControlSet\\Control\\Session Manager";

bool sameText(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// Runs cmdLine (the uninstaller) and answers the question; the done box is
// checked and closed when the answer is Yes.
void uninstallRun(const Profile& p, const std::wstring& exe, const std::wstring* cmdLine, const std::wstring& args,
                  bool yes, const std::string& what, const char* shotQ = nullptr, const char* shotDone = nullptr) {
  Proc un;
  Box b;
  DWORD code = 0;
  if (!check(start(exe, args, p.env, un, cmdLine) && waitBox(un.pid, b), what + ": the question appears")) return;
  checkEq(b.text, kUninstallQuestion, what + ": question text");
  check(b.caption == kUninstallCaption && buttons(b) == "Yes/No" && b.owner == nullptr,
        what + ": question caption, Yes/No, no owner", visible(b.caption) + ", " + buttons(b));
  if (shotQ) screenshot(shotQ, b.hwnd);
  answer(b, yes ? IDYES : IDNO);
  if (yes && check(waitBox(un.pid, b), what + ": the done box appears")) {
    checkEq(b.text, kUninstallDone, what + ": done text");
    check(b.caption == kUninstallCaption && buttons(b) == "OK" && b.owner == nullptr,
          what + ": done caption, OK, no owner", visible(b.caption) + ", " + buttons(b));
    if (shotDone) screenshot(shotDone, b.hwnd);
    answer(b, IDOK);
  }
  check(waitExit(un, kWaitMs, code) && code == 0, what + ": exits with 0", "exit code " + std::to_string(code));
  check(!anyBox(un.pid), what + ": no further box");
}

}  // namespace

void scenarioUninstall() {
  Profile p = makeProfile(L"uninstall", L"App Data");
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  if (!installFully(p, "setup")) return;
  std::string app, uninst, launcher, state;
  bool complete = readBytes(p.appFile, app) && readBytes(p.uninstaller, uninst) && readBytes(p.launcher, launcher) &&
                  readBytes(p.stateFile, state) && regKeyExists(HKEY_CURRENT_USER, kUninstallKey);
  if (!check(complete, "setup: a complete install with a state file")) return;

  // The command Windows runs from the list of programs.
  RegValue v = readRegValue(HKEY_CURRENT_USER, kUninstallKey, L"UninstallString");
  std::wstring command = v.found ? std::wstring((const wchar_t*)v.data.data()) : L"";

  uninstallRun(p, p.uninstaller, &command, L"", false, "No", "uninstall-question");
  std::string a, u, l, s;
  check(readBytes(p.appFile, a) && readBytes(p.uninstaller, u) && readBytes(p.launcher, l) && readBytes(p.stateFile, s) &&
            a == app && u == uninst && l == launcher && s == state && regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
        "No: every file, the launcher and the key stay");

  HKEY sm;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &sm) == ERROR_SUCCESS) {
    RegDeleteValueW(sm, L"PendingFileRenameOperations");
    RegCloseKey(sm);
  }
  std::wstring notes = joinPath(p.installDir, L"notes.txt");
  writeBytes(notes, "the user's own file");
  uninstallRun(p, p.uninstaller, &command, L"", true, "Yes", nullptr, "uninstall-done");
  check(fileExists(notes) && dirExists(parentOf(p.launcher)),
        "Yes: nothing else is touched (another file in the install folder, the launcher's folder)");
  check(!fileExists(p.appFile), "Yes: Tindlewick.exe is removed");
  check(!fileExists(p.stateFile), "Yes: state.json is removed");
  check(!fileExists(p.launcher), "Yes: the launcher is removed");
  check(!regKeyExists(HKEY_CURRENT_USER, kUninstallKey), "Yes: the uninstall key is removed");
  check(fileExists(p.uninstaller) && dirExists(p.installDir), "Yes: Uninstall.exe and its folder wait for a restart");
  // Wine lets anyone mark files for deletion at restart (Windows only lets
  // administrators); where it does, the order must be the file, then its folder.
  auto pending = multiSz(readRegValue(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations"));
  long fileAt = -1, folderAt = -1;
  for (size_t i = 0; i + 1 < pending.size(); i += 2) {
    if (sameText(pending[i], L"\\??\\" + p.uninstaller) && pending[i + 1].empty()) fileAt = (long)i;
    if (sameText(pending[i], L"\\??\\" + p.installDir) && pending[i + 1].empty()) folderAt = (long)i;
  }
  std::string listed;
  for (const auto& e : pending) listed += "\"" + utf8(e) + "\" ";
  check(fileAt >= 0 && folderAt > fileAt, "Yes: Uninstall.exe, then the install folder, are marked for deletion at restart",
        "pending: " + listed);
  note("deletion at restart is shown as Wine records it; Windows refuses the marks without administrator rights");

  // Nothing installed at all: both boxes all the same.
  Profile empty = makeProfile(L"uninstall-nothing");
  uninstallRun(empty, empty.setup, nullptr, L"/uninstall", true, "nothing installed");
  check(listTree(empty.local).empty() && listTree(empty.roaming).empty(), "nothing installed: nothing is created");

  // The downloaded installer, run with /uninstall, removes the install and
  // leaves itself alone.
  Profile d = makeProfile(L"uninstall-original");
  if (installFully(d, "original installer")) {
    std::string setupBytes;
    readBytes(d.setup, setupBytes);
    uninstallRun(d, d.setup, nullptr, L"/uninstall", true, "original installer /uninstall");
    check(!fileExists(d.appFile) && !fileExists(d.stateFile) && !fileExists(d.launcher) &&
              !regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
          "original installer /uninstall: the installed files and the key are removed");
    std::string after;
    check(readBytes(d.setup, after) && after == setupBytes, "original installer /uninstall: leaves its own file alone");
  }

  // A running simulator keeps its file; the state file goes, and comes back
  // when the simulator saves again.
  Profile r = makeProfile(L"uninstall-running");
  if (installFully(r, "running simulator")) {
    Proc sim;
    HWND w = nullptr;
    if (check(startSim(r.appFile, r.env, sim, w), "running simulator: started")) {
      uninstallRun(r, r.setup, nullptr, L"/uninstall", true, "running simulator");
      check(fileExists(r.appFile) && !fileExists(r.stateFile), "running simulator: its file stays, state.json goes");
      DWORD code = 0;
      closeSim(w, sim, code);
      check(fileExists(r.stateFile), "running simulator: state.json is written again at close");
    }
  }
}

}  // namespace e2e
