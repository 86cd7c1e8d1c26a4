// The Windows-side timer of scripts/bench. Runs under Wine beside the
// candidates and prints raw samples as CSV on standard output:
//
//   candidate,round,metric,milliseconds
//
// Two modes:
//
//   tw_bench_timer rounds <N> <image bytes> <kind>:<name>:<exe> ...
//     N rounds; each starts every candidate once, the order rotated by one
//     per round. Round 0 is a warm-up, printed like the others (the script
//     drops it). Kinds:
//       window   first visible top-level window, then closed with WM_CLOSE
//       install  answers every message box (Yes if it has one, else OK);
//                first visible window, image on disk, exit; then closes the
//                simulator the installer started
//       writer   image on disk, exit
//     Before every start the install is removed (files, launcher, key), so
//     every install is a fresh one and every simulator starts without a state
//     file.
//
//   tw_bench_timer faucet <presses> <simulator exe>
//     Starts the simulator, then presses "Add test funds" (its WM_COMMAND,
//     posted as a click would be) and times each press until state.json has
//     been replaced by a complete new file. One warm-up press is not printed;
//     the others are numbered from 1, as rounds after the warm-up are.
//
//   tw_bench_timer decode <repeats> <digits>
//     Times the simulator's own reader (compiled as shipped) on a number of
//     <digits> digits: decodeState on a state file whose balance has them,
//     and parseAmount on them alone. One warm-up run of each is not printed.
//
// Times come from QueryPerformanceCounter. Every wait is bounded; a candidate
// that times out is ended and its run printed as metric "fail".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "app/sandbox/numbers.h"
#include "app/sandbox/wallet.h"
#include "tests/e2e/simulator_windows.h"

namespace {

constexpr DWORD kRunTimeoutMs = 30000;
constexpr DWORD kSettleMs = 150;
constexpr int kFaucetButton = e2e::kControls[e2e::kFaucet].id;
const wchar_t kSimulatorClass[] = L"TindlewickTestnetWindow";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tindlewick";

double ticksPerMs = 0;

double nowMs() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / ticksPerMs;
}

std::wstring env(const wchar_t* name) {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(buffer, n);
}

std::string narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

void sample(const std::wstring& candidate, int round, const char* metric, double ms) {
  std::printf("%s,%d,%s,%.3f\n", narrow(candidate).c_str(), round, metric, ms);
  std::fflush(stdout);
}

// ---- the install's places ----------------------------------------------------------

struct Places {
  std::wstring folder, image, state, launcher;
};

Places places() {
  Places p;
  p.folder = env(L"LOCALAPPDATA") + L"\\Tindlewick";
  p.image = p.folder + L"\\Tindlewick.exe";
  p.state = p.folder + L"\\state.json";
  p.launcher = env(L"APPDATA") + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Tindlewick.cmd";
  return p;
}

// Deletes a file, retrying briefly: a process that just exited may still hold it.
void deleteFile(const std::wstring& path) {
  for (int i = 0; i < 50; ++i) {
    if (DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
        GetLastError() == ERROR_PATH_NOT_FOUND)
      return;
    Sleep(20);
  }
  std::fprintf(stderr, "timer: cannot delete %s (error %lu)\n", narrow(path).c_str(), GetLastError());
}

// Removes every trace of an install, so the next run starts from nothing.
void removeInstall(const Places& p) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((p.folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) deleteFile(p.folder + L"\\" + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(p.folder.c_str());
  deleteFile(p.launcher);
  RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
}

bool fileHasSize(const std::wstring& path, ULONGLONG size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  return ((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) == size;
}

// ---- processes and windows --------------------------------------------------------

struct Started {
  HANDLE process = nullptr;
  DWORD pid = 0;
  double startMs = 0;
};

// Starts exe with no arguments in its own folder. startMs is taken just before
// CreateProcessW, so the process's whole creation counts.
bool start(const std::wstring& exe, Started& out) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  out.startMs = nowMs();
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &info)) {
    std::fprintf(stderr, "timer: cannot start %s (error %lu)\n", narrow(exe).c_str(), GetLastError());
    return false;
  }
  CloseHandle(info.hThread);
  out.process = info.hProcess;
  out.pid = info.dwProcessId;
  return true;
}

bool hasExited(HANDLE process, DWORD waitMs) { return WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0; }

// Ends a process that did not finish on its own and waits for it.
void endProcess(HANDLE process) {
  if (!hasExited(process, 0)) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
  }
}

struct WindowSearch {
  DWORD pid;
  const wchar_t* className;  // null: any class
  HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != search->pid || !IsWindowVisible(window)) return TRUE;
  if (search->className != nullptr) {
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) == 0 || std::wcscmp(name, search->className) != 0) return TRUE;
  }
  search->found = window;
  return FALSE;
}

// The first visible top-level window of pid (of the given class, if any), or null.
HWND visibleWindow(DWORD pid, const wchar_t* className) {
  WindowSearch search{pid, className, nullptr};
  EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Closes a window the ordinary way and waits for its process to end.
void closeAndWait(HWND window, HANDLE process) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (!hasExited(process, 10000)) {
    std::fprintf(stderr, "timer: a window did not close; ending its process\n");
    endProcess(process);
  }
}

// Closes every simulator window left open (the one an installer started).
void closeSimulators() {
  for (int i = 0; i < 20; ++i) {
    HWND window = FindWindowW(kSimulatorClass, nullptr);
    if (window == nullptr) return;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    if (process == nullptr) return;
    closeAndWait(window, process);
    CloseHandle(process);
  }
}

// ---- one run of each kind -------------------------------------------------------------

struct Candidate {
  std::wstring kind, name, exe;
};

void runWindow(const Candidate& c, int round) {
  Started s;
  if (!start(c.exe, s)) return sample(c.name, round, "fail", 0);
  const double deadline = s.startMs + kRunTimeoutMs;
  HWND window = nullptr;
  while ((window = visibleWindow(s.pid, nullptr)) == nullptr && nowMs() < deadline && !hasExited(s.process, 1)) {
  }
  if (window == nullptr) {
    sample(c.name, round, "fail", 0);
  } else {
    sample(c.name, round, "first_window", nowMs() - s.startMs);
    closeAndWait(window, s.process);
  }
  endProcess(s.process);
  CloseHandle(s.process);
}

void runInstall(const Candidate& c, int round, const Places& p, ULONGLONG imageSize, bool answersBoxes) {
  Started s;
  if (!start(c.exe, s)) return sample(c.name, round, "fail", 0);
  const double deadline = s.startMs + kRunTimeoutMs;
  double firstWindow = -1, imageOnDisk = -1, exited = -1;
  int answered = 0;
  HWND pending = nullptr;  // the box last answered, until it is gone
  while (nowMs() < deadline) {
    const bool done = hasExited(s.process, 1);
    const double t = nowMs() - s.startMs;
    if (imageOnDisk < 0 && fileHasSize(p.image, imageSize)) imageOnDisk = t;
    if (done) {
      exited = t;
      break;
    }
    if (!answersBoxes) continue;
    if (pending != nullptr && IsWindow(pending) && IsWindowVisible(pending)) continue;
    pending = nullptr;
    HWND box = visibleWindow(s.pid, L"#32770");
    if (box == nullptr) continue;
    // Taken after the search, as runWindow takes it, so both pay the same.
    if (firstWindow < 0) firstWindow = nowMs() - s.startMs;
    const WORD button = GetDlgItem(box, IDYES) != nullptr ? IDYES : IDOK;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    pending = box;
    ++answered;
  }
  if (exited < 0 || imageOnDisk < 0) {
    sample(c.name, round, "fail", 0);
    endProcess(s.process);
  } else {
    if (answersBoxes) sample(c.name, round, "first_window", firstWindow);
    sample(c.name, round, "image_on_disk", imageOnDisk);
    sample(c.name, round, "exited", exited);
    if (answersBoxes && answered != 2)
      std::fprintf(stderr, "timer: %s answered %d boxes, expected 2\n", narrow(c.name).c_str(), answered);
  }
  CloseHandle(s.process);
  if (answersBoxes) {
    // The installer's last step starts the simulator: wait for its window
    // (bounded), so that it is closed before the next run begins.
    const double until = nowMs() + 10000;
    while (FindWindowW(kSimulatorClass, nullptr) == nullptr && nowMs() < until) Sleep(1);
    if (FindWindowW(kSimulatorClass, nullptr) != nullptr)
      sample(c.name, round, "app_window", nowMs() - s.startMs);
    else
      std::fprintf(stderr, "timer: %s started no simulator\n", narrow(c.name).c_str());
    closeSimulators();
  }
}

int rounds(int count, ULONGLONG imageSize, const std::vector<Candidate>& candidates) {
  const Places p = places();
  if (p.folder == L"\\Tindlewick" || p.launcher.front() == L'\\') {
    std::fprintf(stderr, "timer: LOCALAPPDATA or APPDATA is not set\n");
    return 2;
  }
  const std::size_t n = candidates.size();
  for (int round = 0; round < count; ++round) {
    for (std::size_t i = 0; i < n; ++i) {
      const Candidate& c = candidates[(i + static_cast<std::size_t>(round)) % n];
      closeSimulators();
      removeInstall(p);
      // Let the last run's teardown (process exit, window destruction in the
      // server and the X server) finish before the next clock starts.
      Sleep(kSettleMs);
      if (c.kind == L"window")
        runWindow(c, round);
      else if (c.kind == L"install")
        runInstall(c, round, p, imageSize, true);
      else
        runInstall(c, round, p, imageSize, false);
    }
  }
  closeSimulators();
  removeInstall(p);
  return 0;
}

// ---- faucet press to state file ------------------------------------------------------------

struct FileMark {
  bool exists = false;
  FILETIME written{};
  ULONGLONG size = 0;
};

FileMark mark(const std::wstring& path) {
  FileMark m;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    m.exists = true;
    m.written = data.ftLastWriteTime;
    m.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return m;
}

bool sameMark(const FileMark& a, const FileMark& b) {
  return a.exists == b.exists && a.size == b.size && CompareFileTime(&a.written, &b.written) == 0;
}

// Reads the whole file, sharing it fully so that a replace is never blocked.
bool readWhole(const std::wstring& path, std::string& out) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  out.clear();
  char buffer[16384];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  CloseHandle(file);
  return true;
}

// A complete state file ends with the object's closing brace (white space
// after it aside). Guards against a writer that fills the file in place.
bool complete(const std::string& bytes) {
  const std::size_t last = bytes.find_last_not_of(" \t\r\n");
  return last != std::string::npos && bytes[last] == '}';
}

int faucet(int presses, const std::wstring& exe) {
  const Places p = places();
  closeSimulators();
  removeInstall(p);
  CreateDirectoryW(p.folder.c_str(), nullptr);
  Started s;
  if (!start(exe, s)) return 1;
  HWND window = nullptr;
  const double deadline = s.startMs + kRunTimeoutMs;
  while ((window = visibleWindow(s.pid, kSimulatorClass)) == nullptr && nowMs() < deadline &&
         !hasExited(s.process, 1)) {
  }
  if (window == nullptr) {
    std::fprintf(stderr, "timer: the simulator showed no window\n");
    endProcess(s.process);
    return 1;
  }
  HWND button = GetDlgItem(window, kFaucetButton);
  std::string before, after;
  readWhole(p.state, before);
  int failures = 0, inARow = 0;
  for (int press = -1; press < presses && inARow < 3; ++press) {
    const FileMark old = mark(p.state);
    const double t0 = nowMs();
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(kFaucetButton, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    double t1 = -1;
    // Spin for the first milliseconds, where most presses land and Sleep's
    // granularity (one) would blur them; then sleep between checks, so that
    // a slow press is not slowed further by a timer holding one of the cores.
    // Checking the file's marks is a stat, no server call.
    for (;;) {
      if (!sameMark(mark(p.state), old) && readWhole(p.state, after) && complete(after) && after != before) {
        t1 = nowMs();
        break;
      }
      const double elapsed = nowMs() - t0;
      if (elapsed > 5000) break;
      if (elapsed < 3)
        SwitchToThread();
      else
        Sleep(1);
    }
    if (t1 < 0) {
      ++failures;
      ++inARow;  // three in a row: the press does not reach the file at all
      if (press >= 0) sample(L"faucet", press + 1, "fail", 0);
    } else {
      inARow = 0;
      if (press >= 0) sample(L"faucet", press + 1, "state_saved", t1 - t0);
    }
    before = after;
    // Let the simulator finish the whole command (display refresh included)
    // before the next press.
    DWORD_PTR ignored;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
  }
  if (inARow >= 3) std::fprintf(stderr, "timer: three presses in a row did not reach %s; stopped\n", narrow(p.state).c_str());
  closeAndWait(window, s.process);
  endProcess(s.process);
  CloseHandle(s.process);
  removeInstall(p);
  return failures == 0 ? 0 : 1;
}

// ---- decoding a long number ----------------------------------------------------------------

int decode(int repeats, std::size_t digits) {
  if (digits < 3) return 2;
  // 2.4999...9 rounds to 2.5: every digit is significant, none may be skipped.
  const std::string number = "2.4" + std::string(digits - 2, '9');
  const std::string file = "{\n  \"identity\": \"tdtest_local_0123456789abcdef0123\",\n  \"balances\": {\n"
                           "    \"Bitcoin Testnet\": " + number + "\n  },\n  \"activity\": [],\n"
                           "  \"updated_at\": \"\"\n}";
  int failures = 0;
  for (int run = -1; run < repeats; ++run) {
    WalletState state;
    double t0 = nowMs();
    const bool decoded = decodeState(file, state) && state.Balances && state.Balances->count("Bitcoin Testnet") == 1 &&
                         state.Balances->at("Bitcoin Testnet") == 2.5;
    double t1 = nowMs();
    if (!decoded) ++failures;
    if (run >= 0) sample(L"state_file", run + 1, decoded ? "decoded" : "fail", t1 - t0);
    double amount = 0;
    t0 = nowMs();
    const bool parsed = num::parseAmount(number, amount) && amount == 2.5;
    t1 = nowMs();
    if (!parsed) ++failures;
    if (run >= 0) sample(L"amount", run + 1, parsed ? "parsed" : "fail", t1 - t0);
  }
  return failures == 0 ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: tw_bench_timer rounds <N> <image bytes> <kind>:<name>:<exe>...\n"
               "       tw_bench_timer faucet <presses> <simulator exe>\n"
               "       tw_bench_timer decode <repeats> <digits>\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  ticksPerMs = static_cast<double>(frequency.QuadPart) / 1000.0;
  if (argc < 2) return usage();
  const std::wstring mode = argv[1];
  if (mode == L"faucet" && argc == 4) return faucet(_wtoi(argv[2]), argv[3]);
  if (mode == L"decode" && argc == 4) return decode(_wtoi(argv[2]), _wcstoui64(argv[3], nullptr, 10));
  if (mode != L"rounds" || argc < 5) return usage();
  std::vector<Candidate> candidates;
  for (int i = 4; i < argc; ++i) {
    std::wstring given = argv[i];
    const std::size_t a = given.find(L':'), b = given.find(L':', a + 1);
    if (a == std::wstring::npos || b == std::wstring::npos) return usage();
    Candidate c{given.substr(0, a), given.substr(a + 1, b - a - 1), given.substr(b + 1)};
    if (c.kind != L"window" && c.kind != L"install" && c.kind != L"writer") return usage();
    candidates.push_back(c);
  }
  return rounds(_wtoi(argv[2]), _wcstoui64(argv[3], nullptr, 10), candidates);
}
