// The procedures the README gives a user, each walked step by step as it is
// written there, one user's profile from the first install to the last
// uninstall: install; install again (with the simulator closed, then open);
// get a kept state back, for a file that could not be read and for one that
// could not be used; uninstall from the list of programs and from
// Uninstall.exe. Each check names the README's section and the procedure.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

namespace e2e {

namespace {

const std::string kUsing = "\"Using Tindlewick\", ";

// What the window shows that a user would call their sandbox.
struct Shown {
  std::wstring identity, balance;
};

bool readShown(HWND w, Shown& out) {
  const auto kids = children(w);
  if (kids.size() != kControlCount) return false;
  out = {kids[kIdentity].text, kids[kBalance].text};
  return true;
}

std::string shownText(const Shown& s) { return utf8(s.identity) + ", " + utf8(s.balance); }

// The installer's question answered Yes; the box after it, in second.
bool installUntilSecondBox(const Profile& p, Proc& setup, Box& second) {
  Box b;
  return start(p.setup, L"", p.env, setup) && waitBox(setup.pid, b) && b.text == kInstallQuestion &&
         answer(b, IDYES) && waitBox(setup.pid, second);
}

// The simulator the installer opened, adopted so that it can be closed.
HWND openedSim(Proc& sim) {
  HWND w = waitSim(0);
  if (w == nullptr) return nullptr;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  sim = adopt(pid);
  return w;
}

// Starts the installed simulator, reads what it shows and closes it. No box
// may come: a state file that could not be read or used is met silently.
bool runSim(const Profile& p, Shown& shown, const std::string& what) {
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(p.appFile, p.env, sim, w), what + ": the simulator opens")) return false;
  const bool read = readShown(w, shown);
  check(!anyBox(sim.pid), what + ": no box is shown");
  DWORD code = 0;
  return check(read && closeSim(w, sim, code) && code == 0, what + ": it shows its sandbox and closes");
}

// Install: run the installer, answer Yes, press OK; the simulator opens.
bool install(const Profile& p, Shown& shown) {
  const std::string what = kUsing + "install";
  Proc setup, sim;
  Box b;
  DWORD code = 0;
  if (!check(installUntilSecondBox(p, setup, b), what + ": the question, Yes, then a box")) return false;
  checkEq(b.text, kInstallSuccess, what + ": \"Tindlewick Testnet was installed for the current Windows user.\"");
  answer(b, IDOK);
  HWND w = openedSim(sim);
  if (!check(w != nullptr, what + ": the simulator opens once OK is pressed")) return false;
  check(fileExists(joinPath(p.local, L"Tindlewick\\Tindlewick.exe")),
        what + ": the simulator is in %LOCALAPPDATA%\\Tindlewick");
  check(fileExists(joinPath(p.roaming, L"Microsoft\\Windows\\Start Menu\\Programs\\Tindlewick.cmd")),
        what + ": \"Tindlewick\" is in the Start menu (Tindlewick.cmd)");
  const RegValue name = readRegValue(HKEY_CURRENT_USER, kUninstallKey, L"DisplayName");
  check(name.found && std::wstring(reinterpret_cast<const wchar_t*>(name.data.data())) == L"Tindlewick Testnet",
        what + ": \"Tindlewick Testnet\" is in the list of installed programs");
  // Something of the user's own to keep: one faucet press.
  press(w, kFaucet);
  const bool read = readShown(w, shown);
  check(read && closeSim(w, sim, code) && waitExit(setup, kWaitMs, code), what + ": the simulator closes");
  return read;
}

// Install again: with the simulator closed it keeps the sandbox; with it
// open it ends naming Tindlewick.exe and changes nothing; closed, it works.
void reinstall(const Profile& p, const Shown& mine) {
  const std::string what = kUsing + "install again";
  Proc setup, sim;
  Box b;
  DWORD code = 0;
  if (!check(installUntilSecondBox(p, setup, b) && b.text == kInstallSuccess, what + ": succeeds", visible(b.text)))
    return;
  answer(b, IDOK);
  HWND w = openedSim(sim);
  Shown now;
  check(w != nullptr && readShown(w, now) && now.identity == mine.identity && now.balance == mine.balance,
        what + ": the sandbox is kept", shownText(now) + ", not " + shownText(mine));
  waitExit(setup, kWaitMs, code);
  if (w == nullptr) return;

  // The simulator left open.
  std::string app;
  readBytes(p.appFile, app);
  Proc again;
  if (check(installUntilSecondBox(p, again, b), what + ", the simulator open: a box follows the question")) {
    const std::wstring prefix = std::wstring(kInstallFailurePrefix) + L"open " + p.appFile + L": ";
    check(b.text.compare(0, prefix.size(), prefix) == 0,
          what + ", the simulator open: \"Tindlewick could not be installed.\" naming Tindlewick.exe", visible(b.text));
    answer(b, IDOK);
    waitExit(again, kWaitMs, code);
  }
  std::string appAfter;
  check(readBytes(p.appFile, appAfter) && appAfter == app && running(sim),
        what + ", the simulator open: the installed files stay, the simulator runs on");

  // "Close the simulator first."
  closeSim(w, sim, code);
  if (check(installUntilSecondBox(p, again, b) && b.text == kInstallSuccess, what + ", the simulator closed: succeeds",
            visible(b.text))) {
    answer(b, IDOK);
    w = openedSim(sim);
    check(w != nullptr && readShown(w, now) && now.identity == mine.identity,
          what + ", the simulator closed: the sandbox is kept", shownText(now));
    if (w != nullptr) closeSim(w, sim, code);
    waitExit(again, kWaitMs, code);
  }
}

// Get a kept state back: the simulator met state.json and could not read it
// (held) or use it (a byte-order mark), started fresh without a word, and
// kept the file as state.json.bad. Close the simulator, move the new
// state.json aside, repair the kept file when it was unusable, rename it.
void getKeptStateBack(const Profile& p, bool unusable, const Shown& mine) {
  const std::string what =
      kUsing + "get a kept state back (" + (unusable ? "a file it could not use" : "a file it could not read") + ")";
  const std::wstring& file = p.stateFile;
  const std::wstring kept = file + L".bad";
  std::string users;
  readBytes(file, users);
  HANDLE holder = INVALID_HANDLE_VALUE;
  if (unusable) {
    // Saved by an editor that adds a byte-order mark.
    users = "\xEF\xBB\xBF" + users;
    writeBytes(file, users);
  } else {
    // Held with no sharing (a backup tool, a scanner) while the simulator starts.
    holder = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!check(holder != INVALID_HANDLE_VALUE, what + ": state.json is held with no sharing")) return;
  }
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(p.appFile, p.env, sim, w), what + ": the simulator opens")) {
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    return;
  }
  Shown fresh;
  readShown(w, fresh);
  check(isIdentity(fresh.identity) && fresh.identity != mine.identity && !anyBox(sim.pid),
        what + ": a fresh sandbox, with no box", shownText(fresh));
  if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
  // Step 1: close the simulator. It saves as it closes, keeping the file first.
  DWORD code = 0;
  check(closeSim(w, sim, code), what + ": step 1, the simulator is closed");
  std::string keptBytes;
  check(readBytes(kept, keptBytes) && keptBytes == users && fileExists(file),
        what + ": the file is kept as state.json.bad, byte for byte, beside a new state.json");
  // Renaming the kept file alone is refused: the new state.json is there.
  check(!MoveFileW(kept.c_str(), file.c_str()) && GetLastError() == ERROR_ALREADY_EXISTS,
        what + ": renaming state.json.bad while the new state.json is there fails (\"File already exists.\")");
  // Step 2: move the new state.json aside, out of the install folder.
  const std::wstring aside = joinPath(p.root, L"Documents");
  makeDirs(aside);
  const std::wstring asideFile = joinPath(aside, unusable ? L"fresh-state-1.json" : L"fresh-state-2.json");
  check(MoveFileW(file.c_str(), asideFile.c_str()) != 0, what + ": step 2, the new state.json is moved aside");
  // Step 3: repair the kept file when it was unusable: the mark removed.
  if (unusable) {
    check(keptBytes.compare(0, 3, "\xEF\xBB\xBF") == 0 && writeBytes(kept, keptBytes.substr(3)),
          what + ": step 3, the byte-order mark is removed (saved again without it)");
  }
  // Step 4: rename the kept file to state.json.
  check(MoveFileW(kept.c_str(), file.c_str()) != 0, what + ": step " + (unusable ? "4" : "3") +
                                                        ", state.json.bad is renamed to state.json");
  Shown back;
  if (runSim(p, back, what + ": started again"))
    check(back.identity == mine.identity && back.balance == mine.balance,
          what + ": the simulator shows the kept identity and balance", shownText(back) + ", not " + shownText(mine));
  std::string now;
  check(!fileExists(kept) && readBytes(file, now) && !now.empty() && now.compare(0, 3, "\xEF\xBB\xBF") != 0,
        what + ": nothing is kept again; state.json is the simulator's own");
}

// Uninstall: the question's Yes, then "Tindlewick Testnet was removed.";
// everything is gone, but for a copy of the uninstaller in the temporary
// folder.
// exe empty: the program is the one commandLine names.
void uninstallAs(const Profile& p, const std::wstring& exe, const std::wstring& commandLine,
                 const std::wstring* currentDirectory, const std::string& what) {
  Proc un;
  Box b;
  StartOptions options;
  options.cmdLine = &commandLine;
  options.currentDirectory = currentDirectory;
  if (!check(start(exe, L"", p.env, un, options) && waitBox(un.pid, b) && b.text == kUninstallQuestion,
             what + ": the uninstall question", visible(b.text)))
    return;
  answer(b, IDYES);
  if (check(waitBox(un.pid, b), what + ": a last box")) {
    checkEq(b.text, kUninstallDone, what + ": \"Tindlewick Testnet was removed.\"");
    answer(b, IDOK);
  }
  DWORD code = 0;
  waitExit(un, kWaitMs, code);
  check(!dirExists(p.installDir) && !fileExists(p.launcher) && !regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
        what + ": the install folder (the sandbox state with it), the Start-menu entry and the list entry are gone",
        listText(listTree(p.installDir)));
  const auto inTemp = listTree(p.temp);
  check(inTemp.size() == 1 && inTemp[0].compare(0, 21, L"Tindlewick-uninstall-") == 0,
        what + ": a copy of the uninstaller is left in the temporary folder", listText(inTemp));
  removeTree(p.temp);
  makeDirs(p.temp);
}

}  // namespace

void scenarioReadme() {
  Profile p = makeProfile(L"readme");
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  Shown mine;
  if (!install(p, mine)) return;
  reinstall(p, mine);
  getKeptStateBack(p, false, mine);
  getKeptStateBack(p, true, mine);

  // From the list of programs: the key's UninstallString run as the list runs
  // it, the program found by the system from the command line alone.
  const RegValue command = readRegValue(HKEY_CURRENT_USER, kUninstallKey, L"UninstallString");
  if (check(command.found, kUsing + "uninstall from the list: the list entry has an UninstallString"))
    uninstallAs(p, L"", reinterpret_cast<const wchar_t*>(command.data.data()), nullptr,
                kUsing + "uninstall from the list");

  // Uninstall.exe opened in the install folder, as a double-click there opens it.
  if (installFully(p, kUsing + "uninstall with Uninstall.exe: installed again"))
    uninstallAs(p, p.uninstaller, L"\"" + p.uninstaller + L"\"", &p.installDir,
                kUsing + "uninstall with Uninstall.exe");
}

}  // namespace e2e
