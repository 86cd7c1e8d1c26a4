// The Start-menu launcher, the uninstaller, and the main job's automatic run.
#include "tests/e2e/scenarios_windows.h"

namespace e2e {

namespace {

std::wstring systemCmd() {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  return joinPath(std::wstring(dir, n), L"cmd.exe");
}

// Runs the launcher as the Start menu would, through cmd, and checks that the
// simulator it starts is the installed one. wineLimit: the reason Wine may be
// unable to show this; when the simulator does not start, that is printed as
// a note instead of a failure.
void runLauncher(const Profile& p, const std::string& what, const char* wineLimit = nullptr) {
  if (!check(fileExists(p.launcher), what + ": the launcher exists", utf8(p.launcher))) return;
  // cmd /c strips one pair of outer quotes; the inner pair keeps the path,
  // with its spaces and '&', in one piece.
  std::wstring cmd = systemCmd();
  std::wstring line = L"cmd.exe /c \"\"" + p.launcher + L"\"\"";
  Proc shell;
  DWORD code = 0;
  if (!check(start(cmd, L"", p.env, shell, &line), what + ": cmd starts")) return;
  HWND sim = waitSim(0, wineLimit ? 4000 : kWaitMs);
  waitExit(shell, kWaitMs, code);
  if (!sim && wineLimit) {
    note(what + ": the launcher cannot be shown to start the simulator under Wine: " + wineLimit);
    return;
  }
  if (!check(sim != nullptr, what + ": the launcher starts the simulator",
             "no simulator window; cmd exit code " + std::to_string(code)))
    return;
  DWORD pid = 0;
  GetWindowThreadProcessId(sim, &pid);
  Proc sp = adopt(pid);
  std::wstring image = imagePath(sp);
  check(lstrcmpiW(image.c_str(), p.appFile.c_str()) == 0, what + ": it is the installed simulator",
        "runs from " + utf8(image));
  DeleteFileW(p.stateFile.c_str());
  check(closeSim(sim, sp, code) && code == 0 && fileExists(p.stateFile),
        what + ": it keeps its state in the install folder", "no state.json at " + utf8(p.stateFile));
}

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

void scenarioLauncher() {
  Profile p = makeProfile(L"launcher", L"App Data");
  if (installFully(p, "plain profile")) runLauncher(p, "plain profile");

  // A profile whose path needs care in a command script: a non-ASCII letter,
  // '&' and '%'.
  Profile q = makeProfile(L"users\\Jos\u00e9 & 50%", L"AppData");
  if (!installFully(q, "profile \"Jos\u00e9 & 50%\"")) return;
  std::string bytes;
  readBytes(q.launcher, bytes);
  line("# launcher for \"Jos\u00e9 & 50%\": \"" + visible(bytes) + "\"");
  runLauncher(q, "profile \"Jos\u00e9 & 50%\"");

  Profile r = makeProfile(L"users\\\u0141ukasz", L"AppData");
  if (!installFully(r, "profile \"\u0141ukasz\"")) return;
  readBytes(r.launcher, bytes);
  line("# launcher for \"\u0141ukasz\": \"" + visible(bytes) + "\"");
  // Not in the OEM code page: the launcher switches cmd to UTF-8 first.
  runLauncher(r, "profile \"\u0141ukasz\"", "its cmd refuses \"chcp 65001\", which a path outside the OEM code page needs");
}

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
  uninstallRun(p, p.uninstaller, &command, L"", true, "Yes", nullptr, "uninstall-done");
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

int answerInstall() {
  // The main job without a user: the prefix's own profile, the built
  // installer, every box answered as a consenting user would.
  setGroup("run");
  Proc setup;
  Box b;
  DWORD code = 0;
  Env env;
  wchar_t buf[MAX_PATH];
  for (const wchar_t* name : {L"LOCALAPPDATA", L"APPDATA"}) {
    DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) env.set.push_back({name, std::wstring(buf, n)});
  }
  if (!check(start(ctx.setupExe, L"", env, setup), "the installer starts")) return 1;
  if (check(waitBox(setup.pid, b), "the install question appears")) {
    checkEq(b.text, kInstallQuestion, "install question");
    screenshot("install-question", b.hwnd);
    answer(b, IDYES);
  }
  if (check(waitBox(setup.pid, b), "the success box appears")) {
    checkEq(b.text, kInstallSuccess, "success box");
    screenshot("install-success", b.hwnd);
    answer(b, IDOK);
  }
  HWND sim = waitSim(0);
  if (check(sim != nullptr, "the simulator opens")) {
    screenshot("simulator", sim);
    auto kids = children(sim);
    if (kids.size() == 16) {
      press(sim, 1023);
      screenshot("simulator-after-faucet", sim);
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(sim, &pid);
    check(closeSim(sim, adopt(pid), code) && code == 0, "the simulator closes with exit code 0");
  }
  check(waitExit(setup, kWaitMs, code) && code == 0, "the installer exits with 0");
  sweep();
  line("# driver: " + std::to_string(passedCount()) + " passed, " + std::to_string(failedCount()) + " failed");
  return failedCount() == 0 ? 0 : 1;
}

}  // namespace e2e
