// The installer: its question, the install it makes, reinstalls and failed
// installs, and how it reads its arguments.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

namespace e2e {

namespace {

// The length takes in the terminating null that c_str() guarantees, because the comparison is made
// on the raw bytes stored in the registry. With two-byte wchar_t, "1.0.0" becomes 6 characters and
// 12 bytes.
std::string regSz(const std::wstring& s) {
  std::string b((const char*)s.c_str(), (s.size() + 1) * sizeof(wchar_t));
  return b;
}

// The four bytes as they lie in memory, little-endian on Windows, so 1 becomes 01 00 00 00. The
// explicit length is needed: read as a C string, the value would end at its first zero byte.
std::string regDword(DWORD v) { return std::string((const char*)&v, 4); }

// Only for failure messages. The text is shown for a REG_SZ with an even number of bytes, since an
// odd number cannot be whole two-byte characters; other values show just their type and size. A
// stored terminator is part of the printed text.
std::string regText(const RegValue& v) {
  if (!v.found) return "(missing)";
  std::string s = "type " + std::to_string(v.type) + ", " + std::to_string(v.data.size()) + " bytes";
  if (v.type == REG_SZ && v.data.size() % 2 == 0)
    s += ", \"" + visible(std::wstring((const wchar_t*)v.data.data(), v.data.size() / 2)) + "\"";
  return s;
}

// The four results are not combined, so a wrong text does not keep the caption, the buttons or the
// owner from being compared and reported as well.
void checkBox(const Box& b, const std::wstring& text, const std::wstring& caption, const std::string& buttonsWanted,
              const std::string& what) {
  checkEq(b.text, text, what + ": text");
  checkEq(b.caption, caption, what + ": caption");
  checkEq(buttons(b), buttonsWanted, what + ": buttons");
  check(b.owner == nullptr, what + ": no owner window", "owned by another window");
}

// Compares the type and the raw bytes of each listed value, so the right text stored with another
// type or without its terminator fails. Values outside the list are not looked at, which lets
// scenarioReinstall put a value of its own into the key and still call this.
void checkRegistration(const Profile& p, const std::string& what) {
  struct Want {
    const wchar_t* name;
    DWORD type;
    std::string data;
  };
  const Want wants[] = {
      {L"DisplayName", REG_SZ, regSz(L"Tindlewick Testnet")},
      {L"DisplayVersion", REG_SZ, regSz(L"1.0.0")},
      {L"Publisher", REG_SZ, regSz(L"Tindlewick Testnet Project")},
      {L"InstallLocation", REG_SZ, regSz(p.installDir)},
      {L"UninstallString", REG_SZ, regSz(L"\"" + p.uninstaller + L"\" /uninstall")},
      {L"NoModify", REG_DWORD, regDword(1)},
      {L"NoRepair", REG_DWORD, regDword(1)},
      {L"LauncherPath", REG_SZ, regSz(p.launcher)},
  };
  for (const auto& w : wants) {
    RegValue v = readRegValue(HKEY_CURRENT_USER, kUninstallKey, w.name);
    // The expected value is put into the same struct as the one read, so that regText prints both
    // sides of a mismatch in one format.
    RegValue want{true, w.type, w.data};
    check(v.found && v.type == w.type && v.data == w.data, what + ": " + utf8(w.name),
          "got " + regText(v) + ", want " + regText(want));
  }
}

// The empty pair of quotes is the window title: the command "start" takes its first quoted
// argument as a title, so without them it would take the quoted program path for one and not run
// it. The path is written as UTF-8 and both lines end in CR LF.
std::string launcherBytes(const std::wstring& appFile) {
  return "@echo off\r\nstart \"\" \"" + utf8(appFile) + "\"\r\n";
}

// Runs the installer and answers its question with Yes; returns the next box.
bool installUntilSecondBox(const Profile& p, const Env& env, Proc& setup, Box& second) {
  Box q;
  if (!start(p.setup, L"", env, setup) || !waitBox(setup.pid, q)) return false;
  if (!answer(q, IDYES)) return false;
  // True for a failure box as well: this only says that a second box came. Callers have to compare
  // its text, and they still own the open box and the running installer, so they must answer the
  // one and wait for the other.
  return waitBox(setup.pid, second);
}

}  // namespace

// Declared outside the unnamed namespace because the definition further down is outside it too; a
// declaration inside would name a different function.
void scenarioInstallHardening();

// Runs the installer twice on one profile, first answering No and then Yes. The order matters: the
// check that No creates nothing needs a profile that no install has touched. The early returns
// after the Yes also skip the hardening cases called at the end.
void scenarioInstall() {
  Profile p = makeProfile(L"install", L"App Data");   // a space in every path
  // The uninstall key lies under HKEY_CURRENT_USER and not in the profile's folders, so scenarios
  // share it. A key left by an earlier one would fail the check that No creates none, and could
  // let old values pass as this install's.
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  std::string setupBytes;
  readBytes(p.setup, setupBytes);

  // Answer No: nothing changes.
  Proc setup;
  Box b;
  DWORD code = 0;
  if (check(start(p.setup, L"", p.env, setup), "the installer starts") &&
      check(waitBox(setup.pid, b), "the install question appears")) {
    checkBox(b, kInstallQuestion, kSetupCaption, "Yes/No", "install question");
    screenshot("install-question", b.hwnd);
    answer(b, IDNO);
    check(waitExit(setup, kWaitMs, code) && code == 0, "No: the installer exits with 0",
          "exit code " + std::to_string(code));
    check(!anyBox(0), "No: no further box");
  }
  auto localLeft = listLocal(p), roamingLeft = listTree(p.roaming);
  check(localLeft.empty() && roamingLeft.empty() && !regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
        "No: no file, folder, launcher or registry key is created",
        "Local: " + listText(localLeft) + "; Roaming: " + listText(roamingLeft) +
            (regKeyExists(HKEY_CURRENT_USER, kUninstallKey) ? "; the uninstall key exists" : ""));

  // Answer Yes.
  if (!check(start(p.setup, L"", p.env, setup) && waitBox(setup.pid, b) && answer(b, IDYES),
             "Yes: the question is answered"))
    return;
  if (!check(waitBox(setup.pid, b), "Yes: the success box appears")) return;
  checkBox(b, kInstallSuccess, kSetupCaption, "OK", "success box");
  screenshot("install-success", b.hwnd);
  Sleep(500);   // long enough for a simulator started too early to show up
  check(simWindows(0).empty(), "the simulator does not run while the success box is open",
        "a simulator window exists already");
  // Read while the success box is still open and before OK starts the simulator, so a state file
  // found here could only come from the installer.
  std::string state0;
  check(!readBytes(p.stateFile, state0), "no state file is written by the installer");
  answer(b, IDOK);
  HWND sim = waitSim(0);
  if (check(sim != nullptr, "the simulator opens once the success box is closed")) {
    // The installer created this process, not the driver, so there is no Proc from start(). The
    // pid comes from the window and adopt() makes a Proc of it.
    DWORD pid = 0;
    GetWindowThreadProcessId(sim, &pid);
    Proc sp = adopt(pid);
    std::wstring image = imagePath(sp);
    check(lstrcmpiW(image.c_str(), p.appFile.c_str()) == 0, "the simulator runs from the application file",
          "runs from " + utf8(image));
  }
  check(waitExit(setup, kWaitMs, code) && code == 0, "the installer exits with 0", "exit code " + std::to_string(code));
  check(!anyBox(setup.pid), "no failure box follows");

  // The emptiness test matters because the read of the setup file was not checked: if that had
  // failed, an empty Uninstall.exe would equal the empty string. The application file below is
  // guarded in the same way.
  std::string bytes;
  check(readBytes(p.uninstaller, bytes) && bytes == setupBytes && !bytes.empty(),
        "Uninstall.exe is a byte copy of the installer that ran", "differs (" + std::to_string(bytes.size()) + " bytes)");
  std::string app;
  readBytes(ctx.appExe, app);
  check(readBytes(p.appFile, bytes) && bytes == app && !bytes.empty(),
        "Tindlewick.exe is the built simulator, byte for byte", "differs (" + std::to_string(bytes.size()) + " bytes)");
  if (readBytes(p.launcher, bytes)) checkEq(bytes, launcherBytes(p.appFile), "the launcher's exact bytes");
  else check(false, "the launcher's exact bytes", "no launcher at " + utf8(p.launcher));
  std::vector<std::wstring> installed = listTree(p.installDir);
  // The whole listing is compared, so a leftover temporary file in the install folder fails just
  // as a missing program does.
  check(installed == std::vector<std::wstring>{L"Tindlewick.exe", L"Uninstall.exe"},
        "the install folder holds Tindlewick.exe and Uninstall.exe", "holds " + listText(installed));
  checkRegistration(p, "uninstall key");

  // The window may never have come up; that was reported above, and the files and the key were
  // judged all the same. Only the closing needs a window.
  if (sim) {
    DWORD pid = 0;
    GetWindowThreadProcessId(sim, &pid);
    check(closeSim(sim, adopt(pid), code) && code == 0, "the started simulator closes with exit code 0",
          "exit code " + std::to_string(code));
  }

  // Kept for last because each case in there deletes the shared uninstall key and works on a new
  // profile, so nothing of this install's registration can be checked afterwards.
  scenarioInstallHardening();
}

namespace {

// The visible window of a simulator running from this profile's
// application file (not another row's); nullptr when none turns up in time.
HWND waitSimOf(const Profile& p) {
  // The unsigned difference stays right when the tick counter wraps after about 49.7 days: with t0
  // = 0xFFFFFFF0 and a present value of 0x10 it gives 32 ms. Comparing against t0 + kWaitMs would
  // not.
  for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < kWaitMs; Sleep(20)) {
    for (HWND w : simWindows(0)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (IsWindowVisible(w) && lstrcmpiW(imagePath(adopt(pid)).c_str(), p.appFile.c_str()) == 0) return w;
    }
  }
  return nullptr;
}

// Closes the simulator an install started, if one runs.
void closeStartedSim() {
  // Looks once and does not wait, so a simulator whose window is still on its way is missed;
  // callers that expect one call waitSimOf first. The exit code is dropped, as this is clean-up
  // and not a check.
  for (HWND w : simWindows(0)) {
    DWORD pid = 0, code = 0;
    GetWindowThreadProcessId(w, &pid);
    closeSim(w, adopt(pid), code);
  }
}

// What an install left as Uninstall.exe: never anything but the installer
// that ran.
void checkUninstallerNotPlanted(const Profile& p, const std::string& real, const std::string& planted,
                                const std::string& what) {
  // A missing file passes, because an install that failed early leaves none. If the file is there
  // it must equal the real installer; the planted bytes are compared only to word the message.
  std::string bytes;
  const bool exists = readBytes(p.uninstaller, bytes);
  check(!exists || bytes == real, what + ": Uninstall.exe is never anything but the installer that ran",
        bytes == planted ? "Uninstall.exe holds the planted bytes" : "Uninstall.exe differs from the installer");
}

// The installer's own file renamed away and other bytes put at its path
// while its question is open: the rename is refused, or the install fails.
void ownFileSwappedDuringQuestion(const std::string& real, const std::string& planted) {
  const std::string what = "own file swapped during the question";
  Profile p = makeProfile(L"swap-question");
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  Proc setup;
  Box b;
  DWORD code = 0;
  if (!check(start(p.setup, L"", p.env, setup) && waitBox(setup.pid, b) && b.text == kInstallQuestion,
             what + ": the question appears"))
    return;
  const std::wstring moved = joinPath(p.downloads, L"moved.exe");
  const bool renamed = MoveFileExW(p.setup.c_str(), moved.c_str(), 0) != 0;
  // Taken directly after the rename, before writeBytes or the logging below can replace the
  // thread's last error.
  const DWORD renameError = renamed ? 0 : GetLastError();
  // Bytes are planted only where the rename has freed the path. If planting fails, that is just
  // printed: the installer's file is then missing from its path, and the check below still demands
  // a failed install.
  const bool plantedOk = renamed && writeBytes(p.setup, planted);
  line("# " + what + ": " +
       (renamed ? std::string("the rename went through") + (plantedOk ? ", other bytes planted" : ", planting failed")
                : "the rename was refused: " + utf8(systemMessage(renameError))));
  if (!check(answer(b, IDYES) && waitBox(setup.pid, b), what + ": Yes, then a box")) return;
  // With position 0, rfind can match only at the very start, so this is a "starts with" test that
  // does not search the rest of the text.
  const bool failed = b.text.rfind(kInstallFailurePrefix, 0) == 0;
  if (failed) {
    line("# " + what + ": " + visible(b.text));
    check(b.text.find(p.setup) != std::wstring::npos, what + ": the failure names the installer's file",
          visible(b.text));
  }
  // A refused rename passes whichever box came, since the file at the path is still the real one.
  // After a rename that went through, only a failure box passes.
  check(!renamed || failed, what + ": the rename is refused or the install fails",
        "renamed, and the install went on: \"" + visible(b.text) + "\"");
  answer(b, IDOK);
  if (!failed) waitSimOf(p);   // the install went on: its simulator, to be closed
  waitExit(setup, kWaitMs, code);
  closeStartedSim();
  checkUninstallerNotPlanted(p, real, planted, what);
}

// The installer's file swapped before a line of it runs (started
// suspended): the file at its path is not the one the running program was
// mapped from, and the install fails after the Yes, naming the file, before
// anything is made. planted: another program, or a forged copy of the
// installer whose headers are the running program's.
void ownFileSwappedBeforeStart(const std::string& real, const std::string& planted, const std::string& what,
                               const wchar_t* profile) {
  Profile p = makeProfile(profile);
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  Proc setup;
  Box b;
  DWORD code = 0;
  HANDLE thread = nullptr;
  StartOptions suspended;
  // start() hands back the first thread's handle through this pointer and leaves the process
  // suspended; resuming the thread and closing the handle are then up to this function.
  suspended.suspendedThread = &thread;
  if (!check(start(p.setup, L"", p.env, setup, suspended), what + ": the installer starts suspended")) return;
  const std::wstring moved = joinPath(p.downloads, L"moved.exe");
  // Windows lets the file of a mapped program be renamed but not overwritten, hence the two steps:
  // move it aside, then write a new file at the old path. The && keeps writeBytes from running
  // when the path still holds the mapped file.
  const bool swapped = MoveFileExW(p.setup.c_str(), moved.c_str(), 0) != 0 && writeBytes(p.setup, planted);
  // Resumed before the swap is judged, so that a failed swap does not leave behind a process that
  // stays suspended.
  ResumeThread(thread);
  CloseHandle(thread);
  if (!check(swapped, what + ": renamed and replaced", utf8(systemMessage(GetLastError())))) return;
  if (!check(waitBox(setup.pid, b) && b.text == kInstallQuestion && answer(b, IDYES) && waitBox(setup.pid, b),
             what + ": the question, Yes, then a box"))
    return;
  // The end of the expected text comes from systemMessage and not from a literal, because Windows
  // words its error messages in the system's language.
  checkBox(b, std::wstring(kInstallFailurePrefix) + L"open " + p.setup + L": " + systemMessage(ERROR_FILE_INVALID),
           kSetupCaption, "OK", what + ": failure box");
  const bool installed = b.text == kInstallSuccess;
  answer(b, IDOK);
  if (installed) waitSimOf(p);   // wrongly started: caught, so that it is closed below
  check(waitExit(setup, kWaitMs, code) && code == 0, what + ": the installer exits with 0");
  // Has to come before closeStartedSim, which would close the very window this looks for.
  check(!installed && simWindows(0).empty(), what + ": no simulator is started");
  closeStartedSim();
  const auto localLeft = listLocal(p), roamingLeft = listTree(p.roaming);
  check(localLeft.empty() && roamingLeft.empty() && !regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
        what + ": no file, folder, launcher or registry key is created",
        "Local: " + listText(localLeft) + "; Roaming: " + listText(roamingLeft));
  checkUninstallerNotPlanted(p, real, planted, what);
}

// A copy of the installer with one byte of its embedded simulator flipped, as
// a damaged download holds it: the failure box names the file and says so,
// the installer exits with 0, and nothing at all is created.
void damagedPayload(const std::string& real) {
  const std::string what = "damaged payload";
  std::string app;
  // The search works because the installer carries the simulator's bytes unchanged and in one
  // piece. A failed read gives npos too, so one check covers both cases.
  const std::size_t at = readBytes(ctx.appExe, app) ? real.find(app) : std::string::npos;
  if (!check(at != std::string::npos, what + ": the simulator's bytes lie inside the installer")) return;
  std::string damaged = real;
  // XOR with 0x04 flips a single bit, so the byte is sure to change (0x41 becomes 0x45) while the
  // file keeps its length. With the simulator at offset 1000 and 500 bytes long, byte 1250 is hit,
  // so only a check of the contents can notice.
  damaged[at + app.size() / 2] = static_cast<char>(damaged[at + app.size() / 2] ^ 0x04);
  Profile p = makeProfile(L"damaged");
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  if (!check(writeBytes(p.setup, damaged), what + ": the damaged copy is written")) return;
  Proc setup;
  Box b;
  DWORD code = 0;
  if (!check(start(p.setup, L"", p.env, setup) && waitBox(setup.pid, b) && b.text == kInstallQuestion &&
                 answer(b, IDYES) && waitBox(setup.pid, b),
             what + ": the question, Yes, then a box"))
    return;
  checkBox(b,
           std::wstring(kInstallFailurePrefix) + L"verify " + p.setup +
               L": The file is damaged; download the installer again.",
           kSetupCaption, "OK", what + ": failure box");
  screenshot("install-damaged", b.hwnd);
  const bool installed = b.text == kInstallSuccess;
  answer(b, IDOK);
  if (installed) waitSimOf(p);
  check(waitExit(setup, kWaitMs, code) && code == 0, what + ": the installer exits with 0",
        "exit code " + std::to_string(code));
  closeStartedSim();
  const auto localLeft = listLocal(p), roamingLeft = listTree(p.roaming);
  check(localLeft.empty() && roamingLeft.empty() && !regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
        what + ": no file, folder, launcher or registry key is created",
        "Local: " + listText(localLeft) + "; Roaming: " + listText(roamingLeft));
}

// The installer started with an inheritable pipe as its standard output, as
// a script or a CI job starts it: the simulator it leaves running must not
// hold that pipe, or a reader waiting for its end waits for the simulator.
void inheritedPipeEnds() {
  const std::string what = "pipe as standard output";
  Profile p = makeProfile(L"pipe");
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!check(CreatePipe(&readEnd, &writeEnd, &inherit, 0) != 0, what + ": a pipe")) return;
  // CreatePipe gives the inheritable attribute to both ends. It is taken back from the read end,
  // so that only the write end can pass to the installer.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  Proc setup;
  Box b;
  DWORD code = 0;
  StartOptions withPipe;
  withPipe.stdOutput = writeEnd;
  // The result is stored, not tested on the spot, because the driver's own write end must be
  // closed whether or not the start worked. Left open, that handle alone would keep the pipe from
  // ending.
  const bool started = start(p.setup, L"", p.env, setup, withPipe);
  CloseHandle(writeEnd);   // from now on only the installer (and whatever it passes it to) holds it
  if (check(started && waitBox(setup.pid, b) && b.text == kInstallQuestion && answer(b, IDYES) &&
                waitBox(setup.pid, b) && b.text == kInstallSuccess && answer(b, IDOK),
            what + ": the install runs")) {
    HWND sim = waitSimOf(p);
    check(sim != nullptr && waitExit(setup, kWaitMs, code) && code == 0,
          what + ": the simulator opens and the installer exits");
    // End of file: every write end is closed. Bounded.
    bool ended = false;
    DWORD error = 0;
    // A simulator holding the pipe never lets it end: the bound is only a
    // hang guard, far above a loaded machine's time to end a process.
    const DWORD hangGuardMs = 120000;
    for (DWORD t0 = GetTickCount(); !ended && GetTickCount() - t0 < hangGuardMs; Sleep(20)) {
      DWORD available = 0;
      // PeekNamedPipe returns at once where a read could block, so the loop's time bound holds.
      // Only ERROR_BROKEN_PIPE counts as the end; after another error the loop tries again.
      ended = !PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) &&
              (error = GetLastError()) == ERROR_BROKEN_PIPE;
    }
    DWORD pid = 0;
    if (sim) GetWindowThreadProcessId(sim, &pid);
    // The simulator must still be running here: if it had exited too, the end of the pipe would
    // not show that it never held the write end. With no window, the && stops before adopt() is
    // called with pid 0.
    check(ended && sim && running(adopt(pid)), what + ": the pipe ends once the installer has exited, while the simulator runs",
          ended ? "the simulator is gone" : "hang guard: no end of file after 120 s: the simulator holds the pipe");
  }
  CloseHandle(readEnd);
  closeStartedSim();
}

}  // namespace

void scenarioLauncherBlocked();

// The simulator's bytes serve as the planted file: a real program, but not the installer. The two
// must differ, or checkUninstallerNotPlanted could not tell a planted Uninstall.exe from the right
// one.
void scenarioInstallHardening() {
  std::string real, planted;
  if (!check(readBytes(ctx.setupExe, real) && readBytes(ctx.appExe, planted) && real != planted,
             "the installer's and the simulator's bytes"))
    return;
  ownFileSwappedDuringQuestion(real, planted);
  ownFileSwappedBeforeStart(real, planted, "own file swapped before it runs", L"swap-start");
  // A forged copy: one text of the installer changed to another of the same
  // length, so every header byte stays the running program's.
  std::string forged = real;
  // "installed" and "FORGED!!!" both have nine characters, so the replacement moves no later byte.
  // The text has to occur exactly once, so that the place changed is known; when it is not found,
  // the && skips the second search.
  const std::string text = "was installed for the current Windows user";
  const std::size_t at = forged.find(text);
  if (check(at != std::string::npos && forged.find(text, at + 1) == std::string::npos,
            "the success text, once in the installer")) {
    forged.replace(at, text.size(), "was FORGED!!! for the current Windows user");
    ownFileSwappedBeforeStart(real, forged, "forged copy (same headers) swapped in before it runs", L"forged");
  }
  damagedPayload(real);
  inheritedPipeEnds();
}

// One profile goes through a first install, a reinstall, an install over a running simulator and a
// start of Uninstall.exe, each step building on the files the last one left. If the first install
// fails, nothing after it can be judged, so the scenario returns.
void scenarioReinstall() {
  Profile p = makeProfile(L"reinstall");
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  if (!installFully(p, "first install")) return;

  // A state of the user's own, and a value something else put into the key.
  StateText st{"tdtest_local_0123456789abcdef0123", defaultBalancesWith(kAssets[0].name, "3.5"), false,
               {"10:00:00  Local faucet added 0.1 tBTC", kDefaultLine1, kDefaultLine2}, "2025-03-14T09:00:00Z"};
  std::string saved = stateJson(st);
  writeBytes(p.stateFile, saved);
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
    const wchar_t other[] = L"kept";
    // sizeof counts the terminator as well: five two-byte characters, 10 bytes. If the key could
    // not be opened, the value is not written and the check for "Comments" further down fails.
    RegSetValueExW(k, L"Comments", 0, REG_SZ, (const BYTE*)other, sizeof other);
    RegCloseKey(k);
  }

  Proc setup;
  Box b;
  DWORD code = 0;
  if (check(installUntilSecondBox(p, p.env, setup, b), "reinstall: the success box appears") &&
      checkEq(b.text, kInstallSuccess, "reinstall: success text")) {
    // Compared before OK is answered: the simulator that OK starts writes its own record when it
    // closes, after which a difference would no longer point to the installer.
    std::string now;
    check(readBytes(p.stateFile, now) && now == saved, "reinstall: state.json is unchanged", "it changed");
    answer(b, IDOK);
    HWND sim = waitSim(0);
    if (check(sim != nullptr, "reinstall: the simulator opens")) {
      auto kids = children(sim);
      // The count guards the indexing: with fewer controls, both the comparison and the message
      // below leave kids alone.
      const bool all = kids.size() == kControlCount;
      check(all && kids[kIdentity].text == L"tdtest_local_0123456789abcdef0123" && kids[kBalance].text == L"3.5 tBTC",
            "reinstall: the simulator shows the kept identity and balance",
            all ? "shows " + utf8(kids[kIdentity].text) + ", " + utf8(kids[kBalance].text) : "wrong controls");
      DWORD pid = 0;
      GetWindowThreadProcessId(sim, &pid);
      closeSim(sim, adopt(pid), code);
    }
    waitExit(setup, kWaitMs, code);
    RegValue other = readRegValue(HKEY_CURRENT_USER, kUninstallKey, L"Comments");
    check(other.found, "reinstall: a value that something else added to the key stays");
    checkRegistration(p, "reinstall: uninstall key");
  }

  // The simulator running from the application file: the install stops at it.
  std::string appBefore, uninstBefore, launcherBefore, stateBefore;
  // Read again at this point because the simulator closed in the block above may have rewritten
  // state.json.
  readBytes(p.appFile, appBefore);
  readBytes(p.uninstaller, uninstBefore);
  readBytes(p.launcher, launcherBefore);
  readBytes(p.stateFile, stateBefore);
  Proc live;
  HWND sim = nullptr;
  // The running program keeps its own file in use, so the installer cannot open it for writing;
  // that is the sharing violation expected in the box.
  if (check(startSim(p.appFile, p.env, live, sim), "running simulator: started from the application file")) {
    if (check(installUntilSecondBox(p, p.env, setup, b), "running simulator: a box follows the question")) {
      checkBox(b,
               std::wstring(kInstallFailurePrefix) + L"open " + p.appFile + L": " + systemMessage(ERROR_SHARING_VIOLATION),
               kSetupCaption, "OK", "running simulator: failure box");
      screenshot("install-failure-running", b.hwnd);
      answer(b, IDOK);
      check(waitExit(setup, kWaitMs, code) && code == 0, "running simulator: the installer exits with 0",
            "exit code " + std::to_string(code));
      check(simWindows(0).size() == 1 && running(live), "running simulator: no second simulator is started");
      std::string a, u, l, st;
      readBytes(p.appFile, a);
      readBytes(p.uninstaller, u);
      readBytes(p.launcher, l);
      readBytes(p.stateFile, st);
      check(a == appBefore && u == uninstBefore && l == launcherBefore && st == stateBefore && !a.empty(),
            "running simulator: the installed files and the state file stay as they were");
    }
    // Closed only after the files were compared, since the simulator writes state.json on closing.
    closeSim(sim, live, code);
  }

  // The uninstaller opened without arguments, as a double-click in its
  // folder opens it: it offers to uninstall, and No keeps everything.
  {
    const std::string what = "Uninstall.exe without arguments";
    // New copies once more, as closing the live simulator may have changed the state file since
    // the last ones.
    std::string app, uninst, launcher, state;
    readBytes(p.appFile, app);
    readBytes(p.uninstaller, uninst);
    readBytes(p.launcher, launcher);
    readBytes(p.stateFile, state);
    const std::wstring commandLine = L"\"" + p.uninstaller + L"\"";
    StartOptions asOpened;
    asOpened.cmdLine = &commandLine;
    asOpened.currentDirectory = &p.installDir;
    if (check(start(p.uninstaller, L"", p.env, setup, asOpened) && waitBox(setup.pid, b), what + ": a box appears")) {
      // The command line holds nothing but the program's path, and the file is a copy of the
      // installer that asks to install when started from Downloads. So the other question cannot
      // come from an argument.
      checkBox(b, kUninstallQuestion, kUninstallCaption, "Yes/No", what + ": the uninstall question");
      answer(b, IDNO);
      check(waitExit(setup, kWaitMs, code) && code == 0 && !anyBox(setup.pid), what + ": No, and it exits with 0");
    }
    std::string a, u, l, s;
    check(readBytes(p.appFile, a) && readBytes(p.uninstaller, u) && readBytes(p.launcher, l) &&
              readBytes(p.stateFile, s) && a == app && u == uninst && l == launcher && s == state &&
              regKeyExists(HKEY_CURRENT_USER, kUninstallKey) && simWindows(0).empty(),
          what + ": every file, the launcher and the key stay as they were; no simulator starts");
  }

  // No app data folders.
  std::wstring none = joinPath(ctx.scratch, L"no-app-data");
  // The environments below point into this folder, so anything an installer creates there in spite
  // of its failure shows up as the folder existing at the end.
  removeTree(none);
  struct EnvCase {
    const char* name;
    bool hasLocal, localEmpty, hasRoaming;
  };
  const EnvCase envCases[] = {
      {"LOCALAPPDATA unset", false, false, true},
      {"LOCALAPPDATA empty", true, true, true},
      {"APPDATA unset", true, false, false},
  };
  for (const auto& c : envCases) {
    Env env;
    // localEmpty counts only where hasLocal is set. The second row thus passes the variable with
    // an empty value, while the first leaves it out of the list altogether.
    if (c.hasLocal) env.set.push_back({L"LOCALAPPDATA", c.localEmpty ? L"" : joinPath(none, L"Local")});
    if (c.hasRoaming) env.set.push_back({L"APPDATA", joinPath(none, L"Roaming")});
    std::string what = c.name;
    if (check(installUntilSecondBox(p, env, setup, b), what + ": a box follows the question")) {
      checkBox(b, std::wstring(kInstallFailurePrefix) + L"Windows app data folders are unavailable", kSetupCaption,
               "OK", what + ": failure box");
      if (!c.hasLocal) screenshot("install-failure-appdata", b.hwnd);
      answer(b, IDOK);
      check(waitExit(setup, kWaitMs, code) && code == 0, what + ": the installer exits with 0");
    }
  }
  check(!dirExists(none), "no app data folders: nothing is created");

  // A file where the install folder should be.
  Profile q = makeProfile(L"file-in-the-way");
  // A plain file under the install folder's own name keeps that folder from being made. The
  // uninstall key of the installs above is still in the registry, so this case judges only the
  // files of q.
  writeBytes(q.installDir, "not a folder");
  if (check(installUntilSecondBox(q, q.env, setup, b), "file in the way: a box follows the question")) {
    checkBox(b, std::wstring(kInstallFailurePrefix) + L"mkdir " + q.installDir + L": " + systemMessage(ERROR_PATH_NOT_FOUND),
             kSetupCaption, "OK", "file in the way: failure box");
    screenshot("install-failure-mkdir", b.hwnd);
    answer(b, IDOK);
    check(waitExit(setup, kWaitMs, code) && code == 0, "file in the way: the installer exits with 0");
    check(!fileExists(q.launcher), "file in the way: no launcher is written");
  }

  scenarioLauncherBlocked();
}

void scenarioLauncherBlocked() {
  // A file where the Start-menu folders should be: the install completes
  // without a launcher and without a word about it.
  Profile p = makeProfile(L"launcher-blocked");
  // The per-user Start menu lies below Roaming\Microsoft, so a file of that name blocks every
  // folder on the way to the launcher.
  writeBytes(joinPath(p.roaming, L"Microsoft"), "not a folder");
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  Proc setup;
  Box b;
  DWORD code = 0;
  if (!check(installUntilSecondBox(p, p.env, setup, b), "launcher blocked: a box follows the question")) return;
  checkEq(b.text, kInstallSuccess, "launcher blocked: the success box");
  answer(b, IDOK);
  HWND sim = waitSim(0);
  check(sim != nullptr, "launcher blocked: the simulator opens");
  check(waitExit(setup, kWaitMs, code) && code == 0 && !anyBox(setup.pid), "launcher blocked: no further box, exit code 0");
  check(fileExists(p.appFile) && fileExists(p.uninstaller) && !fileExists(p.launcher) &&
            readRegValue(HKEY_CURRENT_USER, kUninstallKey, L"UninstallString").found,
        "launcher blocked: both files and the uninstall key, no launcher");
  if (sim) {
    DWORD pid = 0;
    GetWindowThreadProcessId(sim, &pid);
    closeSim(sim, adopt(pid), code);
  }
}

// Each row is answered with No, so one profile serves them all and a single look at its folders at
// the end covers every row.
void scenarioArguments() {
  Profile p = makeProfile(L"arguments");
  struct Case {
    const wchar_t* args;
    bool uninstall;
  };
  // The rows pin the rule down: /uninstall or --uninstall counts in upper or lower case, between
  // other arguments and inside quotes, but only as a whole argument. A longer word or a single
  // dash leads to the install question.
  const Case cases[] = {
      {L"/S", false},
      {L"x /UNINSTALL y", true},
      {L"--Uninstall", true},
      {L"/uninstallx", false},
      {L"-uninstall", false},
      {L"\"/uninstall\"", true},
  };
  for (const auto& c : cases) {
    std::string what = "arguments " + utf8(c.args);
    Proc setup;
    Box b;
    DWORD code = 0;
    if (!check(start(p.setup, c.args, p.env, setup) && waitBox(setup.pid, b), what + ": a box appears")) continue;
    if (c.uninstall)
      check(b.text == kUninstallQuestion && b.caption == kUninstallCaption, what + ": asks to uninstall",
            "shows \"" + visible(b.caption) + "\": \"" + visible(b.text) + "\"");
    else
      check(b.text == kInstallQuestion && b.caption == kSetupCaption, what + ": asks to install",
            "shows \"" + visible(b.caption) + "\": \"" + visible(b.text) + "\"");
    answer(b, IDNO);
    check(waitExit(setup, kWaitMs, code) && code == 0, what + ": No ends with exit code 0",
          "exit code " + std::to_string(code));
  }
  auto left = listLocal(p);
  auto leftRoaming = listTree(p.roaming);
  check(left.empty() && leftRoaming.empty(), "arguments: nothing is created after No",
        listText(left) + "; " + listText(leftRoaming));
}

}  // namespace e2e
