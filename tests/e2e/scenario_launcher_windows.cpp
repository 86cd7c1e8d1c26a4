// The Start-menu launcher, run through cmd as the Start menu runs it, for
// profile paths that need care in a command script.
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
// switches: cmd's own, before /c.
void runLauncher(const Profile& p, const std::string& what, const char* wineLimit = nullptr,
                 const std::wstring& switches = L"") {
  if (!check(fileExists(p.launcher), what + ": the launcher exists", utf8(p.launcher))) return;
  // cmd /c strips one pair of outer quotes; the inner pair keeps the path,
  // with its spaces and '&', in one piece.
  std::wstring cmd = systemCmd();
  std::wstring line = L"cmd.exe " + switches + L"/c \"\"" + p.launcher + L"\"\"";
  Proc shell;
  DWORD code = 0;
  if (!check(start(cmd, L"", p.env, shell, &line), what + ": cmd starts")) return;
  HWND sim = waitSim(0, wineLimit ? 4000 : kWaitMs);
  // cmd, and with it its console window, lasts only until the script has
  // started the simulator.
  const bool cmdEnded = waitExit(shell, kWaitMs, code);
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
  check(cmdEnded && code == 0 && running(sp), what + ": cmd ends with 0 while the simulator runs on",
        cmdEnded ? "cmd exit code " + std::to_string(code) : "cmd still runs");
  std::wstring image = imagePath(sp);
  check(lstrcmpiW(image.c_str(), p.appFile.c_str()) == 0, what + ": it is the installed simulator",
        "runs from " + utf8(image));
  DeleteFileW(p.stateFile.c_str());
  check(closeSim(sim, sp, code) && code == 0 && fileExists(p.stateFile),
        what + ": it keeps its state in the install folder", "no state.json at " + utf8(p.stateFile));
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

  // A '!' in the path, with delayed expansion on, as a user can set it for
  // every cmd (HKCU\Software\Microsoft\Command Processor, DelayedExpansion).
  // Wine's cmd ignores that value and honours only /V:ON, which stands in for it.
  Profile s = makeProfile(L"users\\Hi!there", L"AppData");
  if (!installFully(s, "profile \"Hi!there\"")) return;
  readBytes(s.launcher, bytes);
  line("# launcher for \"Hi!there\": \"" + visible(bytes) + "\"");
  const wchar_t* const processorKey = L"Software\\Microsoft\\Command Processor";
  HKEY k = nullptr;
  DWORD disposition = 0, on = 1;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, processorKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, &disposition) ==
      ERROR_SUCCESS) {
    RegSetValueExW(k, L"DelayedExpansion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(k);
  }
  note("Wine's cmd ignores the DelayedExpansion registry value; cmd /V:ON turns delayed expansion on instead");
  runLauncher(s, "profile \"Hi!there\" with delayed expansion on", nullptr, L"/V:ON ");
  if (disposition == REG_CREATED_NEW_KEY) regDeleteTree(HKEY_CURRENT_USER, processorKey);
  else RegDeleteKeyValueW(HKEY_CURRENT_USER, processorKey, L"DelayedExpansion");
}

}  // namespace e2e
