/*
 * Drives the installer and the simulator from outside, through their processes, windows, files and
 * registry values, and reports each result as a line on stdout. A scenario starts a program with
 * an environment built for it, waits for a box or window, posts commands to it and passes what it
 * reads back to check(). Every process started or adopted is remembered until sweep() ends it and
 * closes its handle. The counters, the group name and that list are plain globals without a lock,
 * so one thread has to do the driving. Some output lines are requests: screenshot() and
 * requestLink() print one and wait for a file that answers it.
 */
#include "tests/e2e/harness_windows.h"

#include "tests/e2e/simulator_windows.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

namespace e2e {

// ---- reporting ------------------------------------------------------------

namespace {
int passed = 0;
int failed = 0;
std::string group;
std::wstring screenshotFolder;
// Owns the process handles. The Proc values given to callers are copies with the same handle, so a
// Proc kept past sweep() refers to a closed one.
std::vector<Proc> remembered;

std::string prefixed(const std::string& name) {
  return group.empty() ? name : group + ": " + name;
}
}  // namespace

void line(const std::string& text) {
  std::string l = text + "\n";
  std::fwrite(l.data(), 1, l.size(), stdout);
  // stdout to a pipe is buffered. Without the flush a SCREENSHOT or LINK request could sit in the
  // buffer while its sender waits for the answer.
  std::fflush(stdout);
}

void setGroup(const std::string& g) { group = g; }
int passedCount() { return passed; }
int failedCount() { return failed; }

// Returns ok unchanged, so that a caller can make the steps that depend on it conditional. The
// detail is printed only on failure.
bool check(bool ok, const std::string& name, const std::string& detail) {
  if (ok) {
    ++passed;
    line("ok - " + prefixed(name));
  } else {
    ++failed;
    line("FAIL - " + prefixed(name) + ": " + (detail.empty() ? "check failed" : detail));
  }
  return ok;
}

bool checkEq(const std::wstring& got, const std::wstring& want, const std::string& name) {
  return checkEq(utf8(got), utf8(want), name);
}

namespace {
// For long texts (whole files): the first line that differs, not both texts.
std::string difference(const std::string& got, const std::string& want) {
  if (got.size() + want.size() < 240) return "got \"" + visible(got) + "\", want \"" + visible(want) + "\"";
  size_t at = 0, lineNo = 1, lineStart = 0;
  // Stops at the first byte that differs or at the end of the shorter text. For "a\nb" against
  // "a\nc" it stops at 2, with lineNo 2 and lineStart 2.
  while (at < got.size() && at < want.size() && got[at] == want[at]) {
    if (got[at] == '\n') {
      ++lineNo;
      lineStart = at + 1;
    }
    ++at;
  }
  // Both texts are equal up to lineStart, so the one offset cuts the matching line out of each.
  auto lineOf = [&](const std::string& s) {
    size_t e = s.find('\n', lineStart);
    return lineStart > s.size() ? std::string("(end)") : s.substr(lineStart, e == std::string::npos ? std::string::npos : e - lineStart);
  };
  return "line " + std::to_string(lineNo) + ": got \"" + visible(lineOf(got)) + "\", want \"" + visible(lineOf(want)) +
         "\" (" + std::to_string(got.size()) + " bytes, want " + std::to_string(want.size()) + ")";
}
}  // namespace

bool checkEq(const std::string& got, const std::string& want, const std::string& name) {
  return check(got == want, name, difference(got, want));
}

bool checkEq(long long got, long long want, const std::string& name) {
  return check(got == want, name, "got " + std::to_string(got) + ", want " + std::to_string(want));
}

// Shown in the output but counted neither as passed nor as failed, so it cannot change the outcome
// of a run.
void note(const std::string& text) { line("NOTE - " + prefixed(text)); }

// ---- text -----------------------------------------------------------------

std::string utf8(const std::wstring& w) {
  // The conversion call treats a length of 0 as an error, so empty text is handled here.
  if (w.empty()) return {};
  // The first call only measures. With an explicit length no terminating zero is counted or
  // written, so n is exactly the size of the result.
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), w.data(), n);
  return w;
}

std::string visible(const std::string& s) {
  std::string out;
  // The bytes of a UTF-8 sequence are 0x80 and above; as signed char they would be negative, pass
  // the test for < 0x20 and be printed as escapes.
  for (unsigned char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else out += (char)c;
  }
  // The limit applies to the escaped text: 400 newlines become 800 characters, of which 600 are
  // shown.
  if (out.size() > 600) out = out.substr(0, 600) + "...";
  return out;
}

std::string visible(const std::wstring& w) { return visible(utf8(w)); }

std::wstring trimCrLf(std::wstring w) {
  while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n')) w.pop_back();
  return w;
}

std::wstring systemMessage(DWORD code) {
  wchar_t buf[300];
  // No arguments are passed, so placeholders such as %1 in a system text must be left alone;
  // IGNORE_INSERTS does that.
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
  // Asks for one fixed language first, then lets the system choose, and falls back to the bare
  // number. The line break that ends a system text is trimmed, so that it can be compared or
  // printed inside a line.
  DWORD n = FormatMessageW(flags, nullptr, code, 0x409, buf, 300, nullptr);
  if (n == 0) n = FormatMessageW(flags, nullptr, code, 0, buf, 300, nullptr);
  if (n == 0) return L"winapi error #" + std::to_wstring(code);
  return trimCrLf(std::wstring(buf, n));
}

// ---- files and folders ----------------------------------------------------

bool fileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool dirExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool readBytes(const std::wstring& path, std::string& bytes) {
  bytes.clear();
  // Sharing everything lets the driver read a file that the program under test still has open for
  // writing, and keeps the driver from blocking a rename or delete meanwhile.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while (true) {
    // A successful read of 0 bytes is the end of the file. After a failed read, bytes keeps what
    // had arrived and the result is false; an empty file gives true with no bytes.
    if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) { ok = false; break; }
    if (got == 0) break;
    bytes.append(buf, got);
  }
  CloseHandle(h);
  return ok;
}

bool writeBytes(const std::wstring& path, const std::string& bytes) {
  // Shares nothing, so this fails while another program has the file open. An existing file is
  // emptied first.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr) && put == bytes.size();
  // CloseHandle stands first so that it runs even when the write failed; the other way round, &&
  // would skip it and the file would stay open.
  return CloseHandle(h) && ok;
}

bool makeDirs(const std::wstring& path) {
  if (path.empty() || dirExists(path)) return true;
  std::wstring parent = parentOf(path);
  // Climbs until a folder exists, then creates downwards on the way back. parentOf("C:\") is "C:\"
  // again, and the test parent != path ends the climb there.
  if (!parent.empty() && parent != path && !makeDirs(parent)) return false;
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Deletes the contents before the folder, since RemoveDirectoryW takes only an empty one. Failures
// are not reported: a file still in use stays, and so do the folders above it. A missing path is
// fine.
void removeTree(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return;
  if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
    // DeleteFileW refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      if (n != L"." && n != L"..") removeTree(path + L"\\" + n);
    } while (FindNextFileW(f, &fd));
    // The search must be closed before the folder is removed, because an open search handle can
    // keep the folder in place.
    FindClose(f);
  }
  RemoveDirectoryW(path.c_str());
}

bool copyFile(const std::wstring& from, const std::wstring& to) {
  return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

std::wstring joinPath(const std::wstring& a, const std::wstring& b) {
  if (a.empty()) return b;
  if (a.back() == L'\\') return a + b;
  return a + L"\\" + b;
}

std::wstring parentOf(const std::wstring& path) {
  size_t k = path.find_last_of(L'\\');
  if (k == std::wstring::npos) return {};
  // "C:\a" gives "C:\" with its backslash, since a bare "C:" means the current folder of that
  // drive. "C:\a\b" gives "C:\a", and a name without a backslash gives an empty string.
  if (k == 2 && path.size() > 1 && path[1] == L':') return path.substr(0, 3);
  return path.substr(0, k);
}

// ---- environment ----------------------------------------------------------

namespace {
std::wstring upper(std::wstring s) {
  for (auto& c : s) c = (wchar_t)std::towupper(c);
  return s;
}

std::vector<std::pair<std::wstring, std::wstring>> ownEnvironment() {
  std::vector<std::pair<std::wstring, std::wstring>> vars;
  wchar_t* block = GetEnvironmentStringsW();
  // The block is a run of zero-terminated strings, and an empty string marks its end.
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
    std::wstring entry = p;
    size_t eq = entry.find(L'=', 1);   // "=C:=C:\..." entries begin with '='
    if (eq == std::wstring::npos) continue;
    vars.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
  }
  FreeEnvironmentStringsW(block);
  return vars;
}

// Starts from the driver's own variables, takes out the dropped and the replaced ones, then adds
// env.set. Names are compared without regard to case, as Windows does.
std::vector<wchar_t> environmentBlock(const Env& env) {
  std::vector<std::pair<std::wstring, std::wstring>> vars;
  auto dropped = [&](const std::wstring& name) {
    std::wstring u = upper(name);
    // These two go even when env does not mention them, so a program can never reach the driver's
    // own profile folders by inheritance. A scenario that wants those folders has to set them, as
    // answerInstall() does.
    if (u == L"LOCALAPPDATA" || u == L"APPDATA") return true;
    for (const auto& d : env.drop)
      if (upper(d) == u) return true;
    for (const auto& s : env.set)
      if (upper(s.first) == u) return true;
    return false;
  };
  for (auto& v : ownEnvironment())
    if (!dropped(v.first)) vars.push_back(v);
  for (const auto& s : env.set) vars.push_back(s);
  // Windows expects the block sorted by name, ignoring case.
  std::sort(vars.begin(), vars.end(), [](const auto& a, const auto& b) { return upper(a.first) < upper(b.first); });
  std::vector<wchar_t> block;
  for (const auto& v : vars) {
    std::wstring e = v.first + L"=" + v.second;
    block.insert(block.end(), e.begin(), e.end());
    block.push_back(L'\0');
  }
  // A further zero after the last entry's own marks the end of the block.
  block.push_back(L'\0');
  return block;
}
}  // namespace

Env appEnv(const std::wstring& localAppData, const std::wstring& appData) {
  Env env;
  env.set.push_back({L"LOCALAPPDATA", localAppData});
  env.set.push_back({L"APPDATA", appData});
  return env;
}

// ---- processes ------------------------------------------------------------

bool start(const std::wstring& exe, const std::wstring& args, const Env& env, Proc& out,
           const std::wstring* cmdLine) {
  StartOptions options;
  options.cmdLine = cmdLine;
  return start(exe, args, env, out, options);
}

// Builds the command line and environment, creates the process and remembers it, so that sweep()
// can end it later. With options.cmdLine the given line is used whole, and args is ignored.
bool start(const std::wstring& exe, const std::wstring& args, const Env& env, Proc& out,
           const StartOptions& options) {
  std::wstring cl = options.cmdLine ? *options.cmdLine : L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
  // CreateProcessW may write into its command line, so it gets a modifiable copy.
  std::vector<wchar_t> mutableCl(cl.begin(), cl.end());
  mutableCl.push_back(L'\0');
  std::vector<wchar_t> block = environmentBlock(env);
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si.StartupInfo;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW;
  if (options.suspendedThread) flags |= CREATE_SUSPENDED;
  // A handle to pass on goes through a list of its own, so the new process
  // gets that one and none of the driver's other inheritable handles.
  std::vector<char> attributeBytes;
  HANDLE inherited = options.stdOutput;
  if (inherited) {
    SIZE_T size = 0;
    // This call is expected to fail: it only reports how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributeBytes.resize(size);
    si.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
    if (!InitializeProcThreadAttributeList(si.lpAttributeList, 1, 0, &size)) {
      line("# InitializeProcThreadAttributeList: " + utf8(systemMessage(GetLastError())));
      return false;
    }
    // The list stores the address of inherited, not its value. That variable and attributeBytes
    // therefore have to live until the process has been created.
    if (!UpdateProcThreadAttribute(si.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                   sizeof inherited, nullptr, nullptr)) {
      line("# UpdateProcThreadAttribute: " + utf8(systemMessage(GetLastError())));
      DeleteProcThreadAttributeList(si.lpAttributeList);
      return false;
    }
    // The larger size and EXTENDED_STARTUPINFO_PRESENT belong together; they tell Windows that an
    // attribute list follows the plain structure.
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdOutput = inherited;
    si.StartupInfo.hStdError = inherited;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  const wchar_t* directory = options.currentDirectory ? options.currentDirectory->c_str() : nullptr;
  PROCESS_INFORMATION pi{};
  // CREATE_NO_WINDOW: a console program (cmd) writes to a console of its
  // own, not into the driver's output, which the shell parses.
  // Wine now and then fails a start with "Internal error" when the new
  // process dies in its own set-up, before any of its code runs (seen after
  // a burst of killed processes). That is the host, not the program under
  // test: try again a few times, and say so.
  bool created = false;
  for (int attempt = 1; attempt <= 4 && !created; ++attempt) {
    created = CreateProcessW(exe.empty() ? nullptr : exe.c_str(), mutableCl.data(), nullptr, nullptr, inherited ? TRUE : FALSE, flags,
                             block.data(), directory, &si.StartupInfo, &pi) != FALSE;
    if (!created) {
      // Read before line() is called, because printing may change the last error.
      const DWORD error = GetLastError();
      line("# CreateProcessW failed for " + utf8(exe) + " (attempt " + std::to_string(attempt) +
           "): " + utf8(systemMessage(error)));
      // Only the internal error is worth another attempt. Any other, such as a missing file, would
      // come back the same, so the loop ends at once.
      if (error != ERROR_INTERNAL_ERROR) break;
      Sleep(250);
    }
  }
  // Freed only after the loop, since every attempt uses the same list.
  if (si.lpAttributeList) DeleteProcThreadAttributeList(si.lpAttributeList);
  if (!created) {
    out = {};
    return false;
  }
  // A caller that asked for a suspended start takes over the thread handle and has to resume the
  // thread; until then none of the program's code runs.
  if (options.suspendedThread) *options.suspendedThread = pi.hThread;
  else CloseHandle(pi.hThread);
  out.handle = pi.hProcess;
  out.pid = pi.dwProcessId;
  remembered.push_back(out);
  return true;
}

bool waitExit(const Proc& p, DWORD ms, DWORD& code) {
  // Set before anything can fail, so a time-out cannot be mistaken for exit code 0.
  code = 0xFFFFFFFF;
  if (!p.handle) return false;
  if (WaitForSingleObject(p.handle, ms) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(p.handle, &code);
  return true;
}

bool running(const Proc& p) { return p.handle && WaitForSingleObject(p.handle, 0) == WAIT_TIMEOUT; }

// Gives a Proc for a process known only by its pid. A running one that is already remembered is
// returned as it is, so its handle is closed just once. If the process cannot be opened, the
// handle is null and the pid 0.
Proc adopt(DWORD pid) {
  for (const auto& r : remembered)
    if (r.pid == pid && running(r)) return r;
  Proc p;
  p.handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  p.pid = p.handle ? pid : 0;
  if (p.handle) remembered.push_back(p);
  return p;
}

std::wstring imagePath(const Proc& p) {
  wchar_t buf[1024];
  DWORD n = 1024;
  if (!p.handle || !QueryFullProcessImageNameW(p.handle, 0, buf, &n)) return {};
  return std::wstring(buf, n);
}

void sweep() {
  // Simulators started by the product (the installer, a launcher) are not
  // our children: find them by their window first.
  for (HWND w : simWindows(0)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid) adopt(pid);
  }
  for (auto& p : remembered) {
    if (running(p)) {
      TerminateProcess(p.handle, 1);
      // TerminateProcess returns before the process is gone. Waiting lets its files and windows be
      // released before the next scenario needs them.
      WaitForSingleObject(p.handle, 5000);
    }
    CloseHandle(p.handle);
  }
  remembered.clear();
}

// ---- message boxes --------------------------------------------------------

namespace {
struct BoxSearch {
  DWORD pid;
  HWND found;
};

std::wstring className(HWND w) {
  wchar_t buf[256];
  int n = GetClassNameW(w, buf, 256);
  return std::wstring(buf, n > 0 ? n : 0);
}

// Returning FALSE ends the enumeration, so the first match is kept. The class belongs to standard
// dialogs in general, not only message boxes, so a pid narrows the search; pid 0 accepts any
// process.
BOOL CALLBACK boxEnum(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<BoxSearch*>(lp);
  if (!IsWindowVisible(w) || className(w) != L"#32770") return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (s->pid && pid != s->pid) return TRUE;
  s->found = w;
  return FALSE;
}
}  // namespace

std::wstring getText(HWND w) {
  DWORD_PTR len = 0;
  // Sent with a time limit, so a program that hangs costs five seconds and gives an empty text
  // instead of stopping the driver for good.
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &len)) return {};
  std::wstring buf(len + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, len + 1, (LPARAM)buf.data(), SMTO_NORMAL, 5000, &got)) return {};
  // The text may change between the two messages, and the length reported first may be too high;
  // the smaller value cuts off the unused rest and the terminating zero.
  buf.resize(std::min<size_t>(got, len));
  return buf;
}

bool setText(HWND w, const std::wstring& text) {
  DWORD_PTR r = 0;
  return SendMessageTimeoutW(w, WM_SETTEXT, 0, (LPARAM)text.c_str(), SMTO_NORMAL, 5000, &r) && r;
}

bool findBox(DWORD pid, Box& out) {
  BoxSearch s{pid, nullptr};
  EnumWindows(boxEnum, (LPARAM)&s);
  if (!s.found) return false;
  out = Box{};
  out.hwnd = s.found;
  GetWindowThreadProcessId(s.found, &out.pid);
  out.caption = getText(s.found);
  // A message box keeps its text in the control with this id; a dialog without such a control
  // gives an empty text.
  HWND text = GetDlgItem(s.found, 0xFFFF);
  out.text = text ? getText(text) : L"";
  out.hasOk = GetDlgItem(s.found, IDOK) != nullptr;
  out.hasYes = GetDlgItem(s.found, IDYES) != nullptr;
  out.hasNo = GetDlgItem(s.found, IDNO) != nullptr;
  out.hasRetry = GetDlgItem(s.found, IDRETRY) != nullptr;
  out.hasCancel = GetDlgItem(s.found, IDCANCEL) != nullptr;
  out.owner = GetWindow(s.found, GW_OWNER);
  return true;
}

bool waitBox(DWORD pid, Box& out, DWORD ms) {
  DWORD t0 = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
  // 0x20, or 32 ms.
  while (GetTickCount() - t0 < ms) {
    if (findBox(pid, out)) {
      // A box is found as soon as it is shown; let its texts settle.
      Sleep(50);
      // Searches again so that out holds the settled texts. If the box has gone in the meantime,
      // the result is false.
      return findBox(pid, out);
    }
    Sleep(20);
  }
  return false;
}

// Posts the click, so the box handles it in its own message loop as it would a real one. True
// means that the box has closed or is hidden, not that the program has finished acting on the
// answer.
bool answer(const Box& box, int id) {
  PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  DWORD t0 = GetTickCount();
  while (GetTickCount() - t0 < kWaitMs) {
    if (!IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd)) return true;
    Sleep(20);
  }
  return false;
}

bool anyBox(DWORD pid) {
  Box b;
  return findBox(pid, b);
}

std::string buttons(const Box& b) {
  std::string s;
  auto add = [&](bool has, const char* n) {
    if (!has) return;
    if (!s.empty()) s += "/";
    s += n;
  };
  add(b.hasOk, "OK");
  add(b.hasYes, "Yes");
  add(b.hasNo, "No");
  add(b.hasRetry, "Retry");
  add(b.hasCancel, "Cancel");
  return s.empty() ? "none" : s;
}

// ---- the simulator's window -----------------------------------------------

const wchar_t* const kSimClass = L"TindlewickTestnetWindow";

namespace {
struct SimSearch {
  DWORD pid;
  std::vector<HWND> found;
};

// Always returns TRUE in order to collect every match, hidden windows included. waitSim() picks
// out the visible ones, while sweep() needs them all.
BOOL CALLBACK simEnum(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<SimSearch*>(lp);
  if (className(w) != kSimClass) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (s->pid && pid != s->pid) return TRUE;
  s->found.push_back(w);
  return TRUE;
}
}  // namespace

std::vector<HWND> simWindows(DWORD pid) {
  SimSearch s{pid, {}};
  EnumWindows(simEnum, (LPARAM)&s);
  return s.found;
}

HWND waitSim(DWORD pid, DWORD ms) {
  DWORD t0 = GetTickCount();
  while (GetTickCount() - t0 < ms) {
    for (HWND w : simWindows(pid))
      if (IsWindowVisible(w)) {
        // Messages already waiting for the window are handled before the caller gets it, so a
        // press() can follow at once.
        sync(w);
        return w;
      }
    Sleep(20);
  }
  return nullptr;
}

std::vector<Child> children(HWND parent) {
  std::vector<Child> out;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    Child ch;
    ch.hwnd = c;
    ch.cls = className(c);
    ch.id = GetDlgCtrlID(c);
    ch.text = getText(c);
    ch.style = (DWORD)GetWindowLongW(c, GWL_STYLE);
    ch.exStyle = (DWORD)GetWindowLongW(c, GWL_EXSTYLE);
    RECT r;
    GetWindowRect(c, &r);
    // Treats the rectangle as two points and moves both from screen to parent coordinates. With
    // the parent's client area at (100, 200), a child at (110, 220) ends up at (10, 20).
    MapWindowPoints(nullptr, parent, (POINT*)&r, 2);
    ch.rect = r;
    out.push_back(ch);
  }
  return out;
}

void sync(HWND w) {
  // Sent messages overtake posted ones, so a sent round trip says nothing
  // about a command posted before it. The thread's posted messages are taken
  // in order, though: post a harmless marker behind everything else (a text
  // limit far above anything used, on the read-only identity box, where
  // nobody types) and wait until it has been handled.
  static WPARAM token = 0x40000000;
  HWND marker = GetDlgItem(w, kControls[kIdentity].id);
  DWORD_PTR r = 0;
  if (!marker) {
    // Without the identity box there is nothing to carry a marker; this only shows that the thread
    // still answers.
    SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &r);
    return;
  }
  // A new value on every call, so that a limit left by an earlier marker is not taken for this
  // one.
  WPARAM mine = ++token;
  PostMessageW(marker, EM_SETLIMITTEXT, mine, 0);
  DWORD t0 = GetTickCount();
  while (GetTickCount() - t0 < kWaitMs) {
    // This read is sent and overtakes the queue, so it returns the old limit until the marker has
    // been handled. Once it equals mine, everything posted earlier has been handled too.
    if (SendMessageTimeoutW(marker, EM_GETLIMITTEXT, 0, 0, SMTO_NORMAL, 5000, &r) && r == mine) return;
    Sleep(5);
  }
  // Only a remark in the output: nothing is counted as failed, and the caller carries on.
  line("# sync: the window's thread did not catch up within " + std::to_string(kWaitMs) + " ms");
}

// Returns once the command has been taken from the queue, because the marker is posted behind it.
// If the command opens a message box, the box's own loop handles the marker, so this returns with
// the box still open.
void press(HWND main, int id) {
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  sync(main);
}

RECT clientRect(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return r;
}

RECT windowRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

bool setClientSize(HWND w, int width, int height) {
  RECT r{0, 0, width, height};
  DWORD style = (DWORD)GetWindowLongW(w, GWL_STYLE);
  DWORD ex = (DWORD)GetWindowLongW(w, GWL_EXSTYLE);
  // Grows the wanted client area by the frame and caption. With 8 pixel borders and 31 pixels at
  // the top, 400 by 300 becomes 416 by 339.
  AdjustWindowRectEx(&r, style, FALSE, ex);
  bool ok = SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
  sync(w);
  RECT c = clientRect(w);
  // The window may settle on another size, for example because of a minimum, so the result is
  // measured rather than assumed.
  return ok && c.right == width && c.bottom == height;
}

// p must be the process that owns w. True says only that it ended in time; judging the exit code
// is up to the caller.
bool closeSim(HWND w, const Proc& p, DWORD& code) {
  PostMessageW(w, WM_CLOSE, 0, 0);
  return waitExit(p, kWaitMs, code);
}

// ---- registry -------------------------------------------------------------

RegValue readRegValue(HKEY root, const std::wstring& subkey, const std::wstring& name) {
  RegValue v;
  HKEY k;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return v;
  DWORD type = 0, size = 0;
  // The first query gets type and size, the second the data. If the value grows in between, the
  // second fails and the result stays "not found".
  if (RegQueryValueExW(k, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::string data(size, '\0');
    if (RegQueryValueExW(k, name.c_str(), nullptr, &type, (BYTE*)data.data(), &size) == ERROR_SUCCESS) {
      // The raw bytes as stored: a text value is UTF-16, usually with its terminating zero, and is
      // not converted here.
      data.resize(size);
      v.found = true;
      v.type = type;
      v.data = data;
    }
  }
  RegCloseKey(k);
  return v;
}

bool regKeyExists(HKEY root, const std::wstring& subkey) {
  HKEY k;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void regDeleteTree(HKEY root, const std::wstring& subkey) { RegDeleteTreeW(root, subkey.c_str()); }

// ---- screenshots ----------------------------------------------------------

void setScreenshotFolder(const std::wstring& folder) { screenshotFolder = folder; }
const std::wstring& screenshotFolderGiven() { return screenshotFolder; }

void screenshot(const std::string& name, HWND w, bool asIs) {
  if (screenshotFolder.empty() || !w) return;
  // Let the window finish painting before the X server's picture is taken.
  DWORD_PTR r;
  // With asIs the window is not told to repaint, so the picture shows what was already on the
  // screen.
  if (!asIs) RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE | RDW_FRAME);
  SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &r);
  Sleep(300);
  RECT rc = windowRect(w);
  std::wstring done = joinPath(screenshotFolder, wide(name) + L".done");
  // An answer left over from an earlier picture of the same name would end the wait below before
  // the new one is taken.
  DeleteFileW(done.c_str());
  // The request gives the name, then left, top, width and height in screen pixels. If no answer
  // comes within kWaitMs the scenario simply goes on.
  line("SCREENSHOT " + name + " " + std::to_string(rc.left) + " " + std::to_string(rc.top) + " " +
       std::to_string(rc.right - rc.left) + " " + std::to_string(rc.bottom - rc.top));
  DWORD t0 = GetTickCount();
  while (!fileExists(done) && GetTickCount() - t0 < kWaitMs) Sleep(20);
}

bool requestLink(const std::wstring& target, const std::wstring& link) {
  // The answer arrives as a file in the screenshot folder, so without that folder a request could
  // not be answered.
  if (screenshotFolder.empty()) return false;
  std::wstring done = joinPath(screenshotFolder, L"link.done");
  DeleteFileW(done.c_str());
  line("LINK \"" + utf8(target) + "\" \"" + utf8(link) + "\"");
  DWORD t0 = GetTickCount();
  while (!fileExists(done) && GetTickCount() - t0 < kWaitMs) Sleep(20);
  // The loop also ends on a time-out, so the file is looked for once more to tell the two apart.
  return fileExists(done);
}

}  // namespace e2e
