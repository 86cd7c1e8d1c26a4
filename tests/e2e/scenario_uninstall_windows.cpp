// The uninstaller: its boxes, what it removes now, where the running
// uninstaller goes, and what it leaves and says so.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

#include <algorithm>

namespace e2e {

namespace {

const wchar_t* const kSessionManager = L"System\\CurrentControlSet\\Control\\Session Manager";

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
  // The list ends with an empty string of its own, not a pair's.
  while (out.size() % 2 == 1 && out.back().empty()) out.pop_back();
  return out;
}

// Windows' list of restart marks: pairs of a path and its new name, where an
// empty new name means deletion.
std::vector<std::wstring> pendingRenames() {
  return multiSz(readRegValue(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations"));
}

void clearPendingRenames() {
  HKEY sm;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &sm) == ERROR_SUCCESS) {
    RegDeleteValueW(sm, L"PendingFileRenameOperations");
    RegCloseKey(sm);
  }
}

std::string pendingText(const std::vector<std::wstring>& pending) {
  std::string listed;
  for (const auto& e : pending) listed += "\"" + utf8(e) + "\" ";
  return "pending: " + (listed.empty() ? std::string("(none)") : listed);
}

bool sameText(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// Tindlewick-uninstall-<16 lower-case hexadecimal digits>.exe
bool isMovedName(const std::wstring& name) {
  const std::wstring prefix = L"Tindlewick-uninstall-";
  const size_t digits = 16;
  if (name.size() != prefix.size() + digits + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(prefix.size() + digits, 4, L".exe") != 0)
    return false;
  return std::all_of(name.begin() + prefix.size(), name.begin() + prefix.size() + digits,
                     [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

std::wstring uninstallCommand() {
  RegValue v = readRegValue(HKEY_CURRENT_USER, kUninstallKey, L"UninstallString");
  return v.found ? std::wstring((const wchar_t*)v.data.data()) : L"";
}

// Starts the uninstaller with env and as options say (with exactly their
// command line when given) and answers its question. False when the
// question did not come or did not close.
bool askAndAnswerWith(const Env& env, const std::wstring& exe, const StartOptions& options, const std::wstring& args,
                      bool yes, const std::string& what, Proc& un, const char* shot = nullptr) {
  Box b;
  if (!check(start(exe, args, env, un, options) && waitBox(un.pid, b), what + ": the question appears")) return false;
  checkEq(b.text, kUninstallQuestion, what + ": question text");
  check(b.caption == kUninstallCaption && buttons(b) == "Yes/No" && b.owner == nullptr,
        what + ": question caption, Yes/No, no owner", visible(b.caption) + ", " + buttons(b));
  if (shot) screenshot(shot, b.hwnd);
  return check(answer(b, yes ? IDYES : IDNO), what + ": the question closes");
}

// The same in the profile's environment, with exactly cmdLine when given.
bool askAndAnswer(const Profile& p, const std::wstring& exe, const std::wstring* cmdLine, const std::wstring& args,
                  bool yes, const std::string& what, Proc& un, const char* shot = nullptr) {
  StartOptions options;
  options.cmdLine = cmdLine;
  return askAndAnswerWith(p.env, exe, options, args, yes, what, un, shot);
}

// The uninstaller's next box: text, caption, buttons, no owner.
bool nextBox(const Proc& un, const std::wstring& text, const std::string& wantButtons, const std::string& what,
             Box& b, const char* shot = nullptr) {
  if (!check(waitBox(un.pid, b), what + " appears")) return false;
  checkEq(b.text, text, what + ": text");
  check(b.caption == kUninstallCaption && buttons(b) == wantButtons && b.owner == nullptr,
        what + ": caption, " + wantButtons + ", no owner", visible(b.caption) + ", " + buttons(b));
  if (shot) screenshot(shot, b.hwnd);
  return true;
}

void ends(const Proc& un, const std::string& what) {
  DWORD code = 0;
  check(waitExit(un, kWaitMs, code) && code == 0, what + ": exits with 0", "exit code " + std::to_string(code));
  check(!anyBox(un.pid), what + ": no further box");
}

// Yes to the question, then the last box, closed with OK: no other box
// comes between them.
void uninstallRunWith(const Env& env, const std::wstring& exe, const StartOptions& options,
                      const std::wstring& args, const std::wstring& lastText, const std::string& what,
                      const char* shot = nullptr) {
  Proc un;
  Box b;
  if (askAndAnswerWith(env, exe, options, args, true, what, un) &&
      nextBox(un, lastText, "OK", what + ": the last box", b, shot))
    answer(b, IDOK);
  ends(un, what);
}

void uninstallRun(const Profile& p, const std::wstring& exe, const std::wstring* cmdLine, const std::wstring& args,
                  const std::wstring& lastText, const std::string& what, const char* shot = nullptr) {
  StartOptions options;
  options.cmdLine = cmdLine;
  uninstallRunWith(p.env, exe, options, args, lastText, what, shot);
}

// The running uninstaller left its folder for the temporary folder, whole.
void checkMovedUninstaller(const Profile& p, const std::string& bytes, const std::string& what) {
  const auto inTemp = listTree(p.temp);
  if (!check(inTemp.size() == 1 && isMovedName(inTemp[0]),
             what + ": exactly one Tindlewick-uninstall-<16 hex digits>.exe in the temporary folder", listText(inTemp)))
    return;
  std::string moved;
  check(readBytes(joinPath(p.temp, inTemp[0]), moved) && moved == bytes, what + ": it is the uninstaller, byte for byte");
}

void checkNoMarks(const std::string& what) {
  const auto pending = pendingRenames();
  check(pending.empty(), what + ": nothing is left for a restart (PendingFileRenameOperations gains no entry)",
        pendingText(pending));
}

bool isLink(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Makes link a symbolic link to the folder target. Wine 8 makes none of its
// own (FSCTL_SET_REPARSE_POINT is not supported, CreateSymbolicLinkW makes
// nothing), but it shows a Unix symbolic link as a folder that is a reparse
// point, and starts a Unix program: ln makes one.
bool makeLink(const std::wstring& target, const std::wstring& link) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName =
      reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName == nullptr) return false;
  char* const from = unixName(target.c_str());
  char* const to = unixName(link.c_str());
  std::wstring command;
  if (from != nullptr && to != nullptr) command = L"/bin/ln -s " + wide(from) + L" " + wide(to);
  HeapFree(GetProcessHeap(), 0, from);
  HeapFree(GetProcessHeap(), 0, to);
  // Arguments split at spaces: a path with one would not do.
  if (command.empty() || std::count(command.begin(), command.end(), L' ') != 3) return false;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  WaitForSingleObject(info.hProcess, kWaitMs);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  // Wine may report a Unix program's end before its work shows.
  for (int i = 0; i < 2400 && !isLink(link); ++i) Sleep(50);   // rounds: a hang guard of 2 minutes
  return isLink(link);
}

// The same path through the drive Wine gives the Unix root ("Z:\..."), or
// "" where there is none.
std::wstring unixDrivePath(const std::wstring& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName =
      reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName == nullptr) return L"";
  char* const name = unixName(path.c_str());
  if (name == nullptr) return L"";
  std::wstring out = L"Z:" + wide(name);
  HeapFree(GetProcessHeap(), 0, name);
  std::replace(out.begin(), out.end(), L'/', L'\\');
  return out;
}

// Whether anything at all is at path, a Unix link to nothing included (which
// Wine otherwise shows as nothing): creating a file there fails.
bool nameTaken(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
  CloseHandle(h);
  DeleteFileW(path.c_str());
  return false;
}

// A user's own file outside the install, and a Unix link to it at link
// (made by the session, see requestLink). False, with a failed check, when
// the link could not be made.
bool userFileLinked(const std::wstring& file, const std::string& bytes, const std::wstring& link,
                    const std::string& what) {
  if (!file.empty()) {
    makeDirs(parentOf(file));
    writeBytes(file, bytes);
  }
  DeleteFileW(link.c_str());
  std::string through;
  const bool made = requestLink(file.empty() ? joinPath(parentOf(link), L"nothing-here") : file, link) &&
                    (file.empty() ? nameTaken(link) : readBytes(link, through) && through == bytes);
  return check(made, what + ": the session makes the Unix link " + utf8(link));
}

bool keeps(const std::wstring& file, const std::string& bytes) {
  std::string now;
  return readBytes(file, now) && now == bytes;
}

void writeAndMarkCases(const std::wstring& user);

// Links made in Wine's drive with ln -s: Wine shows a link to a file as a
// plain file and deletes or moves its target by the path. The uninstall and
// the simulator act only on a file they checked lies in its folder.
void linkCases() {
  const std::wstring user = joinPath(ctx.scratch, L"links-user");
  removeTree(user);

  // Kept state files that are links: to a user's read-only file, and to nothing.
  Profile k = makeProfile(L"links-kept");
  if (installFully(k, "kept links")) {
    const std::wstring notes = joinPath(user, L"notes.txt");
    const std::wstring bad = joinPath(k.installDir, L"state.json.bad");
    if (userFileLinked(notes, "the user's notes", bad, "kept links") &&
        userFileLinked(L"", "", joinPath(k.installDir, L"state.json.bad.2"), "kept links")) {
      SetFileAttributesW(notes.c_str(), FILE_ATTRIBUTE_READONLY);
      const std::wstring command = uninstallCommand();
      clearPendingRenames();
      uninstallRun(k, k.uninstaller, &command, L"", kUninstallLeftPrefix + bad + L"\n" + k.installDir,
                   "kept links", "uninstall-left-links");
      check(keeps(notes, "the user's notes"), "kept links: the user's read-only file keeps its bytes");
      check(keeps(bad, "the user's notes") && nameTaken(joinPath(k.installDir, L"state.json.bad.2")),
            "kept links: both links stay");
      SetFileAttributesW(notes.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  // The launcher and state.json are links to a user's own script and file.
  Profile l = makeProfile(L"links-launcher");
  if (installFully(l, "launcher link")) {
    const std::wstring script = joinPath(user, L"start.cmd");
    const std::wstring letter = joinPath(user, L"letter.txt");
    if (userFileLinked(script, "@echo the user's own script\r\n", l.launcher, "launcher link") &&
        userFileLinked(letter, "Dear user,", l.stateFile, "launcher link")) {
      const std::wstring command = uninstallCommand();
      clearPendingRenames();
      uninstallRun(l, l.uninstaller, &command, L"",
                   kUninstallLeftPrefix + l.stateFile + L"\n" + l.launcher + L"\n" + l.installDir, "launcher link");
      check(keeps(script, "@echo the user's own script\r\n") && keeps(letter, "Dear user,"),
            "launcher link: the user's script and file keep their bytes");
      check(!regKeyExists(HKEY_CURRENT_USER, kUninstallKey) && !fileExists(l.appFile),
            "launcher link: the application and the key are removed");
    }
  }

  // state.json a link to a user's text file that is not JSON, state.json.bad
  // a link to nothing: the simulator opens and closes.
  Profile t = makeProfile(L"links-state");
  if (installFully(t, "state link")) {
    const std::wstring letter = joinPath(user, L"letter-2.txt");
    const std::wstring bad = joinPath(t.installDir, L"state.json.bad");
    if (userFileLinked(letter, "Dear user, not JSON", t.stateFile, "state link") &&
        userFileLinked(L"", "", bad, "state link")) {
      Proc sim;
      HWND main = nullptr;
      DWORD code = 1;
      if (check(startSim(t.appFile, t.env, sim, main), "state link: the simulator starts"))
        check(closeSim(main, sim, code) && code == 0, "state link: the simulator closes with 0");
      check(keeps(letter, "Dear user, not JSON"), "state link: the user's file keeps its bytes in its own folder");
      std::string saved;
      check(readBytes(t.stateFile, saved) && !saved.empty() && saved[0] == '{' && !keeps(letter, saved),
            "state link: the simulator's state.json replaced the link", visible(saved.substr(0, 40)));
      check(nameTaken(bad) && !fileExists(bad) && !nameTaken(joinPath(t.installDir, L"state.json.bad.2")),
            "state link: the link to nothing at state.json.bad is not replaced, nothing was kept aside");
    }
  }

  // A plain unusable state.json with a link to nothing at state.json.bad:
  // the simulator keeps the file under the next free name.
  Profile n = makeProfile(L"links-taken");
  if (installFully(n, "taken by a link")) {
    const std::wstring bad = joinPath(n.installDir, L"state.json.bad");
    writeBytes(n.stateFile, "not JSON, the user's");
    if (userFileLinked(L"", "", bad, "taken by a link")) {
      Proc sim;
      HWND main = nullptr;
      DWORD code = 1;
      if (check(startSim(n.appFile, n.env, sim, main), "taken by a link: the simulator starts"))
        check(closeSim(main, sim, code) && code == 0, "taken by a link: the simulator closes with 0");
      check(keeps(joinPath(n.installDir, L"state.json.bad.2"), "not JSON, the user's"),
            "taken by a link: the unusable file is kept as state.json.bad.2");
      check(nameTaken(bad) && !fileExists(bad), "taken by a link: the link to nothing is not replaced");
    }
  }

  // A refused folder value (a trailing dot): the key stays, the files are named.
  Profile r = makeProfile(L"links-refused");
  if (installFully(r, "refused folder")) {
    const std::wstring value = r.installDir + L".";
    RegSetKeyValueW(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    std::wstring named = value;
    for (const wchar_t* name : {L"Tindlewick.exe", L"Uninstall.exe", L"state.json"})
      if (fileExists(joinPath(r.installDir, name))) named += L"\n" + joinPath(r.installDir, name);
    const std::wstring command = uninstallCommand();
    clearPendingRenames();
    uninstallRun(r, r.uninstaller, &command, L"",
                 kUninstallLeftPrefix + named + L"\nHKEY_CURRENT_USER\\" + kUninstallKey, "refused folder");
    check(regKeyExists(HKEY_CURRENT_USER, kUninstallKey), "refused folder: the key stays, so the list entry does");
    check(fileExists(r.appFile) && fileExists(r.uninstaller) && fileExists(r.stateFile),
          "refused folder: the install's files are not touched");
    check(!fileExists(r.launcher), "refused folder: the trusted launcher is removed");
    regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  }
  writeAndMarkCases(user);
  removeTree(user);
}

// A hard link at link to the user's file (Wine makes one with link(2)).
bool userFileHardLinked(const std::wstring& file, const std::string& bytes, const std::wstring& link,
                        const std::string& what) {
  makeDirs(parentOf(file));
  writeBytes(file, bytes);
  DeleteFileW(link.c_str());
  std::string through;
  const bool made = CreateHardLinkW(link.c_str(), file.c_str(), nullptr) && readBytes(link, through) && through == bytes;
  return check(made, what + ": a hard link " + utf8(link) + " to the user's file", "error " + std::to_string(GetLastError()));
}

bool readOnly(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY);
}

// No restart mark names path (PendingFileRenameOperations as Wine keeps it).
void checkNotMarked(const std::wstring& path, const std::string& what) {
  const auto pending = pendingRenames();
  bool named = false;
  for (const auto& entry : pending) named = named || sameText(entry, L"\\??\\" + path);
  check(!named, what + ": " + utf8(path) + " is not marked for a restart", pendingText(pending));
}

// Writes, restart marks, names and the key against links: every user's file
// keeps its bytes (and its read-only mark), and the last box names what stays.
void writeAndMarkCases(const std::wstring& user) {
  // A reinstall over links at its own names: a symbolic link at the
  // simulator's file, a hard link at the uninstaller, a link at the launcher.
  Profile w = makeProfile(L"links-reinstall");
  if (installFully(w, "reinstall over links")) {
    const std::wstring tool = joinPath(user, L"tool.exe"), copy = joinPath(user, L"copy.bin"),
                       script = joinPath(user, L"script.cmd");
    if (userFileLinked(tool, "the user's tool", w.appFile, "reinstall over links") &&
        userFileHardLinked(copy, "the user's copy", w.uninstaller, "reinstall over links") &&
        userFileLinked(script, "@echo the user's script\r\n", w.launcher, "reinstall over links") &&
        installFully(w, "reinstall over links, again")) {
      check(keeps(tool, "the user's tool") && keeps(copy, "the user's copy") &&
                keeps(script, "@echo the user's script\r\n"),
            "reinstall over links: the user's three files keep their bytes");
      std::string app, uninst, setup, launcher;
      check(readBytes(w.appFile, app) && app.rfind("MZ", 0) == 0 && readBytes(w.uninstaller, uninst) &&
                readBytes(w.setup, setup) && uninst == setup && readBytes(w.launcher, launcher) &&
                launcher.rfind("@echo off\r\n", 0) == 0,
            "reinstall over links: the install's own files are at their names");
    }
  }

  // A launcher that is a link to nothing: the install's file takes the name,
  // and nothing is made where the link led.
  Profile n = makeProfile(L"links-launcher-none");
  if (installFully(n, "launcher link to nothing")) {
    const std::wstring nowhere = joinPath(user, L"nowhere.cmd");
    DeleteFileW(n.launcher.c_str());
    if (check(requestLink(nowhere, n.launcher) && nameTaken(n.launcher) && !fileExists(n.launcher),
              "launcher link to nothing: the link is made") &&
        installFully(n, "launcher link to nothing, again")) {
      std::string launcher;
      check(readBytes(n.launcher, launcher) && launcher.rfind("@echo off\r\n", 0) == 0 && !fileExists(nowhere),
            "launcher link to nothing: the launcher is the install's, and nothing is made outside the install");
    }
  }

  // The install's Uninstall.exe a link to a user's file, removed by the
  // downloaded installer: refused, named, and never marked for a restart
  // (Wine would carry the mark out on the user's file).
  Profile m = makeProfile(L"links-marks");
  if (installFully(m, "refused, not marked")) {
    const std::wstring keep = joinPath(user, L"keep.exe");
    if (userFileLinked(keep, "the user's program", m.uninstaller, "refused, not marked")) {
      clearPendingRenames();
      uninstallRun(m, m.setup, nullptr, L"/uninstall", kUninstallLeftPrefix + m.uninstaller + L"\n" + m.installDir,
                   "refused, not marked");
      checkNotMarked(m.uninstaller, "refused, not marked");
      check(keeps(keep, "the user's program"), "refused, not marked: the user's file keeps its bytes");
      check(!regKeyExists(HKEY_CURRENT_USER, kUninstallKey), "refused, not marked: the key goes with the install's files");
    }
  }

  // A link among the kept state files to a user's file of the install folder,
  // and a kept state file hard-linked to a user's read-only file.
  Profile f = makeProfile(L"links-same-folder");
  if (installFully(f, "links to other names")) {
    const std::wstring mynotes = joinPath(f.installDir, L"mynotes.txt");
    const std::wstring linked = joinPath(user, L"hard-notes.txt");
    const std::wstring bad = joinPath(f.installDir, L"state.json.bad"), bad2 = joinPath(f.installDir, L"state.json.bad.2");
    if (userFileLinked(mynotes, "the user's notes", bad, "links to other names") &&
        userFileHardLinked(linked, "the user's other copy", bad2, "links to other names")) {
      SetFileAttributesW(linked.c_str(), FILE_ATTRIBUTE_READONLY);
      const std::wstring command = uninstallCommand();
      clearPendingRenames();
      uninstallRun(f, f.uninstaller, &command, L"",
                   kUninstallLeftPrefix + bad + L"\n" + bad2 + L"\n" + f.installDir, "links to other names");
      check(keeps(mynotes, "the user's notes"), "links to other names: the user's file in the folder keeps its bytes");
      check(keeps(linked, "the user's other copy") && readOnly(linked),
            "links to other names: the hard-linked file keeps its bytes and its read-only mark");
      SetFileAttributesW(linked.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  // A link at the save's temporary name never stops a save, nor is written through.
  Profile t = makeProfile(L"links-save");
  if (installFully(t, "save past a link")) {
    const std::wstring precious = joinPath(user, L"precious.txt");
    const std::wstring tmp = t.stateFile + L".tmp";
    if (userFileLinked(precious, "the user's precious file", tmp, "save past a link")) {
      DeleteFileW(t.stateFile.c_str());
      Proc sim;
      HWND main = nullptr;
      DWORD code = 1;
      if (check(startSim(t.appFile, t.env, sim, main), "save past a link: the simulator starts"))
        check(closeSim(main, sim, code) && code == 0, "save past a link: the simulator closes with 0");
      std::string saved;
      check(readBytes(t.stateFile, saved) && saved.rfind("{", 0) == 0 && !updatedAtOf(saved).empty(),
            "save past a link: the save at close wrote state.json", visible(saved.substr(0, 40)));
      check(keeps(precious, "the user's precious file") && keeps(tmp, "the user's precious file") &&
                !nameTaken(tmp + L".2"),
            "save past a link: the user's file keeps its bytes, the link stays, no temporary file is left");
    }
  }

  // An install folder the uninstall cannot act on (a share path): every file
  // stays, and so does the key, so the list entry still leads to them.
  Profile k = makeProfile(L"links-share");
  if (installFully(k, "share path")) {
    const std::wstring share = L"\\\\localhost\\C$" + k.installDir.substr(2);
    RegSetKeyValueW(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", REG_SZ, share.c_str(),
                    static_cast<DWORD>((share.size() + 1) * sizeof(wchar_t)));
    const std::wstring command = uninstallCommand();
    Proc un;
    Box b;
    if (askAndAnswer(k, k.uninstaller, &command, L"", true, "share path", un) &&
        check(waitBox(un.pid, b), "share path: the last box appears")) {
      const std::wstring keyLine = std::wstring(L"HKEY_CURRENT_USER\\") + kUninstallKey;
      if (fileExists(k.appFile))
        check(b.text.rfind(kUninstallLeftPrefix, 0) == 0 && b.text.find(keyLine) != std::wstring::npos,
              "share path: the simulator's file stays, and the last box names the key", visible(b.text));
      answer(b, IDOK);
    }
    ends(un, "share path");
    check(!fileExists(k.appFile) || regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
          "share path: the key stays while the simulator's file stays");
    note(fileExists(k.appFile) ? "the share path was not acted on: the files and the key stay"
                               : "Wine acted on the share path: the files went, and the key with them");
    regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  }

  // LOCALAPPDATA in the device form: no install is made that its own
  // uninstall would refuse to remove.
  Profile d = makeProfile(L"links-device");
  {
    Env env = d.env;
    for (auto& [name, value] : env.set)
      if (name == L"LOCALAPPDATA") value = L"\\\\?\\" + d.local;
    regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
    Proc setup;
    Box b;
    if (check(start(d.setup, L"", env, setup) && waitBox(setup.pid, b) && b.text == kInstallQuestion,
              "device form: the question appears") &&
        answer(b, IDYES) && check(waitBox(setup.pid, b), "device form: the next box appears")) {
      checkEq(b.text, std::wstring(kInstallFailurePrefix) + L"Windows app data folders are unavailable",
              "device form: the failure box");
      answer(b, IDOK);
    }
    DWORD code = 0;
    check(waitExit(setup, kWaitMs, code) && code == 0, "device form: the installer ends with 0");
    check(listLocal(d).empty() && !regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
          "device form: nothing is written, no key", listText(listLocal(d)));
  }
}

bool installGone(const Profile& p) {
  return !fileExists(p.appFile) && !fileExists(p.stateFile) && !fileExists(p.launcher) &&
         !regKeyExists(HKEY_CURRENT_USER, kUninstallKey);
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
  std::wstring command = uninstallCommand();

  Proc un;
  if (askAndAnswer(p, p.uninstaller, &command, L"", false, "No", un, "uninstall-question")) ends(un, "No");
  std::string a, u, l, s;
  check(readBytes(p.appFile, a) && readBytes(p.uninstaller, u) && readBytes(p.launcher, l) && readBytes(p.stateFile, s) &&
            a == app && u == uninst && l == launcher && s == state && regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
        "No: every file, the launcher and the key stay");

  // Yes, from the installed uninstaller: everything goes now.
  clearPendingRenames();
  uninstallRun(p, p.uninstaller, &command, L"", kUninstallDone, "Yes", "uninstall-done");
  check(!fileExists(p.appFile), "Yes: Tindlewick.exe is removed");
  check(!fileExists(p.stateFile), "Yes: state.json is removed");
  check(!fileExists(p.launcher), "Yes: the launcher is removed");
  check(!regKeyExists(HKEY_CURRENT_USER, kUninstallKey), "Yes: the uninstall key is removed");
  check(!dirExists(p.installDir), "Yes: the install folder is removed, Uninstall.exe with it",
        listText(listTree(p.installDir)));
  check(dirExists(parentOf(p.launcher)), "Yes: the launcher's folder is not touched");
  checkMovedUninstaller(p, uninst, "Yes");
  checkNoMarks("Yes");

  // A file of the user's own keeps the install folder, and the last box says so.
  Profile f = makeProfile(L"uninstall-user-file");
  if (installFully(f, "user's file")) {
    std::string fUninst;
    readBytes(f.uninstaller, fUninst);
    const std::wstring notes = joinPath(f.installDir, L"notes.txt");
    writeBytes(notes, "the user's own file");
    const std::wstring fCommand = uninstallCommand();
    clearPendingRenames();
    uninstallRun(f, f.uninstaller, &fCommand, L"", kUninstallLeftPrefix + f.installDir, "user's file",
                 "uninstall-left");
    std::string n;
    check(readBytes(notes, n) && n == "the user's own file", "user's file: the file survives");
    const auto left = listTree(f.installDir);
    check(left == std::vector<std::wstring>{L"notes.txt"}, "user's file: nothing else is left in the install folder",
          listText(left));
    check(installGone(f), "user's file: the application, state.json, the launcher and the key are removed");
    checkMovedUninstaller(f, fUninst, "user's file");
    // The folder that could not go is left to a restart, which removes it
    // only if it is empty by then.
    const auto pending = pendingRenames();
    check(pending.size() == 2 && sameText(pending[0], L"\\??\\" + f.installDir) && pending[1].empty(),
          "user's file: only the install folder is marked for deletion at restart", pendingText(pending));
    note("the folder's restart mark is shown as Wine records it; Windows refuses it without administrator rights");
  }

  // Started with the install folder as its current directory, as Explorer
  // and a command prompt opened there start it: it leaves the folder, and
  // everything goes now. A state file the simulator set aside goes too.
  Profile c = makeProfile(L"uninstall-in-folder");
  if (installFully(c, "started in its folder")) {
    std::string cUninst;
    readBytes(c.uninstaller, cUninst);
    const std::wstring bad = joinPath(c.installDir, L"state.json.bad");
    writeBytes(bad, "\xEF\xBB\xBF{\"balances\": {}}");
    const std::wstring cCommand = uninstallCommand();
    clearPendingRenames();
    StartOptions inFolder;
    inFolder.cmdLine = &cCommand;
    inFolder.currentDirectory = &c.installDir;
    uninstallRunWith(c.env, c.uninstaller, inFolder, L"", kUninstallDone, "started in its folder");
    check(!fileExists(bad), "started in its folder: the state.json.bad planted there is removed");
    check(installGone(c) && !dirExists(c.installDir), "started in its folder: everything is removed, the folder too",
          listText(listTree(c.installDir)));
    checkMovedUninstaller(c, cUninst, "started in its folder");
    checkNoMarks("started in its folder");
  }

  // The installed uninstaller in another environment (a script's, another
  // account's, a moved profile's): both variables pointing elsewhere, or
  // both unset. The install the key names goes, launcher included.
  for (const bool unset : {false, true}) {
    const std::string what = unset ? "both variables unset" : "both variables changed";
    Profile o = makeProfile(unset ? L"uninstall-no-variables" : L"uninstall-other-variables");
    if (!installFully(o, what)) continue;
    std::string oUninst;
    readBytes(o.uninstaller, oUninst);
    const std::wstring elsewhere = joinPath(o.root, L"Elsewhere");
    makeDirs(joinPath(elsewhere, L"Local"));
    makeDirs(joinPath(elsewhere, L"Roaming"));
    Env env;
    if (!unset) env = appEnv(joinPath(elsewhere, L"Local"), joinPath(elsewhere, L"Roaming"));
    env.set.push_back({L"TEMP", o.temp});
    env.set.push_back({L"TMP", o.temp});
    const std::wstring oCommand = uninstallCommand();
    clearPendingRenames();
    StartOptions plain;
    plain.cmdLine = &oCommand;
    uninstallRunWith(env, o.uninstaller, plain, L"", kUninstallDone, what);
    check(installGone(o) && !dirExists(o.installDir),
          what + ": the registered install is removed, the launcher and the key with it",
          listText(listTree(o.installDir)));
    const auto there = listTree(elsewhere);
    check(there == std::vector<std::wstring>{L"Local", L"Roaming"}, what + ": nothing is made elsewhere",
          listText(there));
    checkMovedUninstaller(o, oUninst, what);
    checkNoMarks(what);
  }

  // The installed uninstaller started by another path to its own folder (the
  // drive Wine gives the Unix root): it is still the install's uninstaller,
  // and moves out of the folder.
  Profile z = makeProfile(L"uninstall-other-path");
  if (installFully(z, "started by another path")) {
    const std::string what = "started by another path";
    std::string zUninst;
    readBytes(z.uninstaller, zUninst);
    const std::wstring other = unixDrivePath(z.uninstaller);
    if (check(!other.empty() && fileExists(other), what + ": the uninstaller has a Z: path too", utf8(other))) {
      const std::wstring zCommand = L"\"" + other + L"\" /uninstall";
      clearPendingRenames();
      StartOptions byOther;
      byOther.cmdLine = &zCommand;
      uninstallRunWith(z.env, other, byOther, L"", kUninstallDone, what);
      check(installGone(z) && !dirExists(z.installDir), what + ": everything is removed, the folder too",
            listText(listTree(z.installDir)));
      checkMovedUninstaller(z, zUninst, what);
      checkNoMarks(what);
    }
  }

  // A copy of the install folder the user made: its uninstaller removes the
  // registered install and leaves the copy as it is.
  Profile bk = makeProfile(L"uninstall-backup");
  if (installFully(bk, "a backup copy")) {
    const std::string what = "a backup copy";
    const std::wstring backup = joinPath(joinPath(bk.root, L"Backup"), L"Tindlewick");
    const std::wstring names[] = {L"Tindlewick.exe", L"Uninstall.exe", L"state.json"};
    std::vector<std::string> bytes;
    bool copied = makeDirs(backup);
    for (const auto& name : names) {
      std::string b;
      copied = copied && copyFile(joinPath(bk.installDir, name), joinPath(backup, name)) &&
               readBytes(joinPath(backup, name), b);
      bytes.push_back(b);
    }
    if (check(copied, what + ": the install folder copied to Backup\\Tindlewick")) {
      clearPendingRenames();
      uninstallRun(bk, joinPath(backup, L"Uninstall.exe"), nullptr, L"/uninstall", kUninstallDone, what);
      check(installGone(bk) && !dirExists(bk.installDir), what + ": the registered install is removed, launcher and key",
            listText(listTree(bk.installDir)));
      bool same = listTree(backup) == std::vector<std::wstring>{L"Tindlewick.exe", L"Uninstall.exe", L"state.json"};
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string now;
        same = same && readBytes(joinPath(backup, names[i]), now) && now == bytes[i];
      }
      check(same, what + ": the backup stays byte for byte", listText(listTree(backup)));
      check(listTree(bk.temp).empty(), what + ": nothing is moved to the temporary folder", listText(listTree(bk.temp)));
      checkNoMarks(what);
    }
  }

  // A copy of the uninstaller among a user's own files, beside a state.json
  // and a state.json.bad of the user's: those stay as they are.
  Profile pl = makeProfile(L"uninstall-planted");
  if (installFully(pl, "a planted copy")) {
    const std::string what = "a planted copy";
    const std::wstring project = joinPath(joinPath(pl.root, L"Documents"), L"MyProject");
    const std::string userState = "{\"the user's\": \"own state\"}";
    const std::string userBad = "the user's own kept file";
    const bool planted = makeDirs(project) && writeBytes(joinPath(project, L"state.json"), userState) &&
                         writeBytes(joinPath(project, L"state.json.bad"), userBad) &&
                         copyFile(pl.uninstaller, joinPath(project, L"Uninstall.exe"));
    if (check(planted, what + ": Documents\\MyProject holds state.json, state.json.bad and Uninstall.exe")) {
      clearPendingRenames();
      uninstallRun(pl, joinPath(project, L"Uninstall.exe"), nullptr, L"/uninstall", kUninstallDone, what);
      std::string s, b;
      check(readBytes(joinPath(project, L"state.json"), s) && s == userState &&
                readBytes(joinPath(project, L"state.json.bad"), b) && b == userBad &&
                fileExists(joinPath(project, L"Uninstall.exe")),
            what + ": the user's state.json and state.json.bad stay byte for byte", listText(listTree(project)));
      check(installGone(pl) && !dirExists(pl.installDir), what + ": the registered install is removed",
            listText(listTree(pl.installDir)));
      checkNoMarks(what);
    }
  }

  // The state files the simulator kept aside go with the install, and only
  // they: a file of another name keeps the folder, which the last box names.
  Profile k = makeProfile(L"uninstall-kept");
  if (installFully(k, "kept state files")) {
    const std::string what = "kept state files";
    const std::wstring other = joinPath(k.installDir, L"state.json.bad.old");
    const bool planted = writeBytes(joinPath(k.installDir, L"state.json.bad"), "\xEF\xBB\xBF{}") &&
                         writeBytes(joinPath(k.installDir, L"state.json.bad.2"), "{") &&
                         writeBytes(other, "the user's own");
    if (check(planted, what + ": state.json.bad, state.json.bad.2 and state.json.bad.old planted")) {
      const std::wstring kCommand = uninstallCommand();
      clearPendingRenames();
      uninstallRun(k, k.uninstaller, &kCommand, L"", kUninstallLeftPrefix + k.installDir, what);
      const auto left = listTree(k.installDir);
      check(left == std::vector<std::wstring>{L"state.json.bad.old"},
            what + ": state.json.bad and state.json.bad.2 are removed, state.json.bad.old alone stays", listText(left));
      std::string o;
      check(readBytes(other, o) && o == "the user's own", what + ": state.json.bad.old keeps its bytes");
      check(installGone(k), what + ": the application, state.json, the launcher and the key are removed");
      clearPendingRenames();
    }
  }

  // The installed simulator meets two unusable state files, one after the
  // other, and keeps both; the uninstall then removes every one of them and
  // says "removed".
  Profile ks = makeProfile(L"uninstall-kept-by-simulator");
  if (installFully(ks, "two files kept by the simulator")) {
    const std::string what = "two files kept by the simulator";
    const std::string files[] = {"\xEF\xBB\xBF{\"identity\": \"tdtest_a\", \"balances\": {}}", "{\"identity\": "};
    bool kept = true;
    for (const std::string& bytes : files) {
      Proc sim;
      HWND w = nullptr;
      DWORD code = 0;
      kept = kept && writeBytes(ks.stateFile, bytes) && startSim(ks.appFile, ks.env, sim, w);
      if (!kept) break;
      press(w, kFaucet);
      kept = closeSim(w, sim, code) && code == 0;
    }
    std::string first, second;
    if (check(kept && readBytes(ks.stateFile + L".bad", first) && first == files[0] &&
                  readBytes(ks.stateFile + L".bad.2", second) && second == files[1],
              what + ": both kept beside state.json, byte for byte", listText(listTree(ks.installDir)))) {
      const std::wstring ksCommand = uninstallCommand();
      clearPendingRenames();
      uninstallRun(ks, ks.uninstaller, &ksCommand, L"", kUninstallDone, what);
      check(!dirExists(ks.installDir) && installGone(ks), what + ": the folder, both kept files and the rest are gone",
            listText(listTree(ks.installDir)));
      checkNoMarks(what);
    }
  }

  // A folder where the simulator's file was is not a running simulator: no
  // retry box; it stays, and the last box names it.
  Profile t = makeProfile(L"uninstall-app-folder");
  if (installFully(t, "a folder named Tindlewick.exe")) {
    std::string tUninst;
    readBytes(t.uninstaller, tUninst);
    check(DeleteFileW(t.appFile.c_str()) && CreateDirectoryW(t.appFile.c_str(), nullptr),
          "a folder named Tindlewick.exe: made in the simulator's place");
    const std::wstring tCommand = uninstallCommand();
    clearPendingRenames();
    uninstallRun(t, t.uninstaller, &tCommand, L"", kUninstallLeftPrefix + t.appFile + L"\n" + t.installDir,
                 "a folder named Tindlewick.exe", "uninstall-left-folder");
    check(dirExists(t.appFile), "a folder named Tindlewick.exe: the folder stays");
    check(!fileExists(t.stateFile) && !fileExists(t.launcher) && !regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
          "a folder named Tindlewick.exe: state.json, the launcher and the key are removed");
    checkMovedUninstaller(t, tUninst, "a folder named Tindlewick.exe");
    clearPendingRenames();
  }

  // The install folder is a link to a folder elsewhere: what is in it goes,
  // the link stays (removing it would not remove what it points to) and is
  // named.
  Profile j = makeProfile(L"uninstall-link");
  if (installFully(j, "linked install folder")) {
    std::string jUninst;
    readBytes(j.uninstaller, jUninst);
    const std::wstring target = joinPath(j.root, L"Elsewhere");
    if (check(MoveFileW(j.installDir.c_str(), target.c_str()) && makeLink(target, j.installDir),
              "linked install folder: the install folder is a symbolic link to another folder")) {
      const std::wstring jCommand = uninstallCommand();
      clearPendingRenames();
      uninstallRun(j, j.uninstaller, &jCommand, L"", kUninstallLeftPrefix + j.installDir, "linked install folder");
      check(isLink(j.installDir), "linked install folder: the link stays");
      check(dirExists(target) && listTree(target).empty(),
            "linked install folder: the folder it points to is emptied, not removed", listText(listTree(target)));
      check(!fileExists(j.launcher) && !regKeyExists(HKEY_CURRENT_USER, kUninstallKey),
            "linked install folder: the launcher and the key are removed");
      checkMovedUninstaller(j, jUninst, "linked install folder");
      checkNoMarks("linked install folder");
      note("a junction to another drive: Wine makes no junction (FSCTL_SET_REPARSE_POINT is not supported, "
           "CreateSymbolicLinkW makes nothing) and C: and Z: are one device, so the uninstaller that cannot leave "
           "the other drive, beside a junction that RemoveDirectoryW would take away, is shown by the native tests; "
           "here the install folder is a Unix symbolic link, which Wine shows as a folder that is a reparse point");
    }
  }

  // The simulator still runs: the retry box. Cancel keeps everything.
  Profile r = makeProfile(L"uninstall-running");
  if (installFully(r, "running simulator")) {
    const std::wstring rCommand = uninstallCommand();
    std::string rApp, rUninst, rLauncher, rState;
    readBytes(r.appFile, rApp);
    readBytes(r.uninstaller, rUninst);
    readBytes(r.launcher, rLauncher);
    readBytes(r.stateFile, rState);
    Proc sim;
    HWND w = nullptr;
    if (check(startSim(r.appFile, r.env, sim, w), "running simulator: started")) {
      clearPendingRenames();
      Proc cancel;
      Box b;
      if (askAndAnswer(r, r.uninstaller, &rCommand, L"", true, "Cancel", cancel) &&
          nextBox(cancel, kUninstallRunning, "Retry/Cancel", "Cancel: the retry box", b, "uninstall-running"))
        answer(b, IDCANCEL);
      ends(cancel, "Cancel");
      std::string ra, ru, rl, rs;
      check(readBytes(r.appFile, ra) && readBytes(r.uninstaller, ru) && readBytes(r.launcher, rl) &&
                readBytes(r.stateFile, rs) && ra == rApp && ru == rUninst && rl == rLauncher && rs == rState,
            "Cancel: every file stays as it was");
      check(regKeyExists(HKEY_CURRENT_USER, kUninstallKey), "Cancel: the uninstall key stays");
      check(running(sim), "Cancel: the simulator still runs");
      check(listTree(r.temp).empty(), "Cancel: nothing is moved to the temporary folder", listText(listTree(r.temp)));
      checkNoMarks("Cancel");

      // Retry after closing the simulator, which saves its state as it closes.
      Proc retry;
      if (askAndAnswer(r, r.uninstaller, &rCommand, L"", true, "Retry", retry) &&
          nextBox(retry, kUninstallRunning, "Retry/Cancel", "Retry: the retry box", b)) {
        DWORD simCode = 0;
        DeleteFileW(r.stateFile.c_str());   // so that its save at close shows
        check(closeSim(w, sim, simCode), "Retry: the simulator closes while the box is open");
        check(fileExists(r.stateFile), "Retry: the simulator saved its state as it closed");
        answer(b, IDRETRY);
        if (nextBox(retry, kUninstallDone, "OK", "Retry: the done box", b)) answer(b, IDOK);
      }
      ends(retry, "Retry");
      check(installGone(r) && !dirExists(r.installDir),
            "Retry: everything is removed, the state the simulator saved at close included",
            listText(listTree(r.installDir)));
      checkMovedUninstaller(r, rUninst, "Retry");
      checkNoMarks("Retry");
    }
  }

  // Nothing installed at all: both boxes all the same.
  Profile empty = makeProfile(L"uninstall-nothing");
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  clearPendingRenames();
  uninstallRun(empty, empty.setup, nullptr, L"/uninstall", kUninstallDone, "nothing installed");
  check(listLocal(empty).empty() && listTree(empty.roaming).empty() && listTree(empty.temp).empty(),
        "nothing installed: nothing is created");
  checkNoMarks("nothing installed");

  // The downloaded installer, run with /uninstall, deletes the installed
  // uninstaller and leaves itself alone.
  Profile d = makeProfile(L"uninstall-original");
  if (installFully(d, "original installer")) {
    std::string setupBytes;
    readBytes(d.setup, setupBytes);
    clearPendingRenames();
    uninstallRun(d, d.setup, nullptr, L"/uninstall", kUninstallDone, "original installer /uninstall");
    check(installGone(d) && !dirExists(d.installDir),
          "original installer /uninstall: the install folder, the launcher and the key are removed");
    std::string after;
    check(readBytes(d.setup, after) && after == setupBytes, "original installer /uninstall: leaves its own file alone");
    check(listTree(d.temp).empty(), "original installer /uninstall: nothing is moved to the temporary folder",
          listText(listTree(d.temp)));
    checkNoMarks("original installer /uninstall");
  }

  // Four uninstalls in a row by the installed uninstaller: each moves itself
  // to the temporary folder and removes the copy the one before left there,
  // which no longer runs, so one copy stays, the last one's.
  Profile rep = makeProfile(L"uninstall-four-times");
  std::wstring earlier;
  for (int round = 1; round <= 4; ++round) {
    const std::string what = "uninstall " + std::to_string(round) + " of 4";
    if (!installFully(rep, what)) break;
    const std::wstring repCommand = uninstallCommand();
    uninstallRun(rep, rep.uninstaller, &repCommand, L"", kUninstallDone, what);
    const auto inTemp = listTree(rep.temp);
    check(inTemp.size() <= 1, what + ": at most one moved copy in the temporary folder", listText(inTemp));
    check(inTemp.size() == 1 && isMovedName(inTemp[0]) && inTemp[0] != earlier,
          what + ": the copy there is this uninstall's own", listText(inTemp));
    if (!inTemp.empty()) earlier = inTemp[0];
  }
  // A copy there that still runs (a copy of the installer, waiting at its
  // question) stays; the last one's copy, no longer running, goes.
  const std::wstring runningName = L"Tindlewick-uninstall-0123456789abcdef.exe";
  Proc waiting;
  Box waitingBox;
  if (check(!earlier.empty() && copyFile(rep.setup, joinPath(rep.temp, runningName)) &&
                start(joinPath(rep.temp, runningName), L"", rep.env, waiting) && waitBox(waiting.pid, waitingBox),
            "a copy still running: it waits at its question") &&
      installFully(rep, "a copy still running")) {
    const std::wstring repCommand = uninstallCommand();
    uninstallRun(rep, rep.uninstaller, &repCommand, L"", kUninstallDone, "a copy still running");
    const auto inTemp = listTree(rep.temp);
    const bool stays = std::find(inTemp.begin(), inTemp.end(), runningName) != inTemp.end();
    const bool earlierGone = std::find(inTemp.begin(), inTemp.end(), earlier) == inTemp.end();
    check(inTemp.size() == 2 && stays && earlierGone,
          "a copy still running: it stays beside this uninstall's own, the one before is gone", listText(inTemp));
  }
  if (waitingBox.hwnd != nullptr) answer(waitingBox, IDNO);
  if (waiting.pid != 0) ends(waiting, "a copy still running, answered No");

  linkCases();
}

}  // namespace e2e
