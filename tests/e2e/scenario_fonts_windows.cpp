// The simulator's fonts and window-class fields, and the current directory
// the installer starts it in. Wine answers WM_GETFONT and GetClassLongPtr
// with 0 to other processes, so tw_probe_fonts.dll reads them inside the
// running simulator: a remote thread loads it with LoadLibraryW, it writes a
// "key value" report beside itself and unloads; this side judges the report.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cwctype>
#include <map>

namespace e2e {

namespace {

using Report = std::map<std::string, std::string>;

std::wstring lower(std::wstring s) {
  for (auto& c : s) c = (wchar_t)std::towlower(c);
  return s;
}

// Base address of the module named name (file name only, any case) in
// process pid; nullptr when it is not loaded.
BYTE* moduleBase(DWORD pid, const std::wstring& name) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  if (snap == INVALID_HANDLE_VALUE) return nullptr;
  MODULEENTRY32W m{};
  m.dwSize = sizeof m;
  BYTE* base = nullptr;
  for (BOOL more = Module32FirstW(snap, &m); more && !base; more = Module32NextW(snap, &m))
    if (lower(m.szModule) == lower(name)) base = m.modBaseAddr;
  CloseHandle(snap);
  return base;
}

std::wstring fileName(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// LoadLibraryW's address in process pid: the same offset into the same
// module as here, wherever that module lies there.
void* remoteLoadLibrary(DWORD pid, std::string& error) {
  auto local = (BYTE*)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW");
  HMODULE home = nullptr;
  wchar_t path[MAX_PATH];
  DWORD n = 0;
  if (!local || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    (LPCWSTR)local, &home) ||
      !(n = GetModuleFileNameW(home, path, MAX_PATH)) || n >= MAX_PATH) {
    error = "LoadLibraryW not found in the driver";
    return nullptr;
  }
  std::wstring name = fileName(std::wstring(path, n));
  BYTE* there = moduleBase(pid, name);
  if (!there) {
    error = utf8(name) + " not found in the simulator";
    return nullptr;
  }
  return there + (local - (BYTE*)home);
}

// Runs LoadLibraryW(dll) on a new thread of process p and waits for it to
// return; result gets the thread's exit code, the low half of the HMODULE
// (0 when the load failed, and, rarely, for a module at a 4 GiB boundary:
// the probe's report is the proof that it ran).
bool loadInto(const Proc& p, const std::wstring& dll, DWORD& result, std::string& error) {
  result = 0;
  void* loadLibrary = remoteLoadLibrary(p.pid, error);
  if (!loadLibrary) return false;
  SIZE_T bytes = (dll.size() + 1) * sizeof(wchar_t);
  void* arg = VirtualAllocEx(p.handle, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!arg) {
    error = "VirtualAllocEx: " + utf8(trimCrLf(systemMessage(GetLastError())));
    return false;
  }
  bool ok = false, argInUse = false;
  if (!WriteProcessMemory(p.handle, arg, dll.c_str(), bytes, nullptr)) {
    error = "WriteProcessMemory: " + utf8(trimCrLf(systemMessage(GetLastError())));
  } else if (HANDLE t = CreateRemoteThread(p.handle, nullptr, 0, (LPTHREAD_START_ROUTINE)loadLibrary, arg, 0, nullptr)) {
    if (WaitForSingleObject(t, kWaitMs) != WAIT_OBJECT_0) {
      error = "LoadLibraryW did not return in time";
      argInUse = true;   // the thread may still read the path: leave it its copy
    } else {
      ok = GetExitCodeThread(t, &result) != 0;
      if (!ok) error = "GetExitCodeThread: " + utf8(trimCrLf(systemMessage(GetLastError())));
    }
    CloseHandle(t);
  } else {
    error = "CreateRemoteThread: " + utf8(trimCrLf(systemMessage(GetLastError())));
  }
  if (!argInUse) VirtualFreeEx(p.handle, arg, 0, MEM_RELEASE);
  return ok;
}

// Waits (bounded) for the probe's complete report.
bool waitReport(const std::wstring& path, Report& out) {
  DWORD t0 = GetTickCount();
  std::string bytes;
  while (!(readBytes(path, bytes) && bytes.find("\nend 1\n") != std::string::npos)) {
    if (GetTickCount() - t0 > kWaitMs) return false;
    Sleep(20);
  }
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    size_t space = line.find(' ');
    if (space != std::string::npos) out[line.substr(0, space)] = line.substr(space + 1);
    at = end + 1;
  }
  return true;
}

std::string get(const Report& r, const std::string& key) {
  auto it = r.find(key);
  return it == r.end() ? "(missing)" : it->second;
}

// The report's key of a control's field: "child<n>.<field>", n counted from 1.
std::string childKey(int control, const std::string& field) {
  return "child" + std::to_string(control + 1) + "." + field;
}

// What the simulator passes to CreateFontW, as GetObjectW gives it back.
struct FontWant {
  Ctl control;
  const char* height;
  const char* weight;
};
const FontWant kCreatedFonts[] = {{kTitle, "-32", "600"}, {kBalance, "-44", "700"}};

std::string fontMismatch(const Report& r, const FontWant& f) {
  const std::pair<const char*, std::string> fields[] = {
      {"height", f.height}, {"width", "0"},         {"escapement", "0"},    {"orientation", "0"},
      {"weight", f.weight}, {"italic", "0"},        {"underline", "0"},     {"strikeOut", "0"},
      {"charSet", "1"},     {"outPrecision", "0"},  {"clipPrecision", "0"}, {"quality", "5"},
      {"pitchAndFamily", "0"}, {"face", "Segoe UI"},
  };
  std::string bad;
  for (const auto& [field, want] : fields) {
    std::string got = get(r, childKey(f.control, field));
    if (got != want) bad += std::string(field) + " " + got + " (want " + want + "); ";
  }
  return bad;
}

}  // namespace

namespace {

// A handle on the simulator that lets a remote thread in; closed on every path.
struct ProbeAccess {
  Proc proc;
  explicit ProbeAccess(DWORD pid) {
    proc.handle = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ |
                                  PROCESS_QUERY_INFORMATION | SYNCHRONIZE,
                              FALSE, pid);
    proc.pid = proc.handle ? pid : 0;
  }
  ~ProbeAccess() {
    if (proc.handle) CloseHandle(proc.handle);
  }
  ProbeAccess(const ProbeAccess&) = delete;
  ProbeAccess& operator=(const ProbeAccess&) = delete;
};

std::wstring withoutTrailingSlash(std::wstring s) {
  while (s.size() > 3 && s.back() == L'\\') s.pop_back();
  return s;
}

}  // namespace

void scenarioFonts() {
  std::wstring dll = joinPath(parentOf(ctx.plantDll), L"tw_probe_fonts.dll");
  if (!check(fileExists(dll), "tw_probe_fonts.dll is built beside the driver", utf8(dll))) return;
  Profile p = makeProfile(L"fonts", L"AppData");
  regDeleteTree(HKEY_CURRENT_USER, kUninstallKey);
  // The probe writes its report beside itself: a copy in the scenario's folder.
  std::wstring folder = joinPath(p.root, L"probe");
  std::wstring copy = joinPath(folder, L"tw_probe_fonts.dll");
  std::wstring reportFile = joinPath(folder, L"tw_probe_fonts.txt");
  if (!check(makeDirs(folder) && copyFile(dll, copy), "probe copied to the scratch folder")) return;

  // The simulator as the installer starts it, the installer itself started
  // in the Downloads folder, so the probe also shows which folder the
  // simulator got as its current directory.
  Proc setup;
  Box b;
  StartOptions inDownloads;
  inDownloads.currentDirectory = &p.downloads;
  if (!check(start(p.setup, L"", p.env, setup, inDownloads) && waitBox(setup.pid, b) && b.text == kInstallQuestion &&
                 answer(b, IDYES) && waitBox(setup.pid, b) && b.text == kInstallSuccess && answer(b, IDOK),
             "the installer, started in the Downloads folder, installs"))
    return;
  HWND w = waitSim(0);
  if (!check(w != nullptr, "the window opens")) return;
  DWORD simPid = 0;
  GetWindowThreadProcessId(w, &simPid);
  adopt(simPid);   // for sweep(), whatever happens below
  ProbeAccess access(simPid);
  const Proc& sim = access.proc;
  if (!check(sim.handle != nullptr, "the simulator can be opened for the probe",
             utf8(systemMessage(GetLastError()))))
    return;
  DWORD setupCode = 0;
  check(waitExit(setup, kWaitMs, setupCode) && setupCode == 0, "the installer exits with 0 and leaves the simulator");

  std::string error;
  DWORD loadResult = 0;
  Report r;
  bool loaded = check(loadInto(sim, copy, loadResult, error), "a remote thread runs LoadLibraryW in the simulator", error);
  char resultText[16];
  std::snprintf(resultText, sizeof resultText, "0x%lx", (unsigned long)loadResult);
  bool reported = loaded && check(waitReport(reportFile, r), "probe loads and writes its report",
                                  "no complete " + utf8(reportFile) + "; LoadLibraryW gave " + resultText);
  if (reported) {
    line("# probe: pid " + get(r, "pid") + ", stock font " + get(r, "stockFont") + ", fonts " +
         get(r, childKey(kTitle, "font")) + " and " + get(r, childKey(kBalance, "font")) + ", arrow cursor " +
         get(r, "arrowCursor") + ", wndProc " + get(r, "class.wndProc"));
    checkEq(get(r, "pid"), std::to_string(sim.pid), "probe ran inside the simulator's process");
    // Its own folder, not the installer's: the Downloads folder (or a USB
    // stick) the installer ran from is not kept busy by the simulator.
    std::wstring cwd = wide(get(r, "currentDirectory"));
    check(lstrcmpiW(withoutTrailingSlash(cwd).c_str(), p.installDir.c_str()) == 0,
          "the simulator started by the installer runs in the install folder",
          "current directory " + utf8(cwd) + ", want " + utf8(p.installDir));
    char hwnd[32];
    std::snprintf(hwnd, sizeof hwnd, "0x%llx", (unsigned long long)(ULONG_PTR)w);
    checkEq(get(r, "window"), hwnd, "probe found the main window by class TindlewickTestnetWindow in its own process");

    // The window class, as registered.
    const std::pair<const char*, const char*> classFields[] = {
        {"class.style", "0"},  {"class.hbrBackground", "6"}, {"class.hIcon", "0"},       {"class.hIconSm", "0"},
        {"class.cbClsExtra", "0"}, {"class.cbWndExtra", "0"}, {"class.menuName", "0"},
        {"class.wndProcInExe", "1"}, {"window.wndProcInExe", "1"},
    };
    for (const auto& [key, want] : classFields) checkEq(get(r, key), want, key);
    std::string arrow = get(r, "arrowCursor");
    check(arrow != "0x0" && get(r, "class.hCursor") == arrow, "class.hCursor is the system arrow cursor",
          "hCursor " + get(r, "class.hCursor") + ", LoadCursorW(NULL, IDC_ARROW) " + arrow);
    check(get(r, "class.hModule") == get(r, "exeModule") && get(r, "exeModule") != "0x0",
          "class.hModule is the simulator's executable",
          "hModule " + get(r, "class.hModule") + ", executable " + get(r, "exeModule"));
    check(get(r, "class.wndProc") == get(r, "window.wndProc"), "the window runs the class's procedure",
          "class " + get(r, "class.wndProc") + ", window " + get(r, "window.wndProc"));

    // The fonts.
    if (checkEq(get(r, "children"), std::to_string(kControlCount),
                std::string(kControlCountWord) + " children seen from inside")) {
      std::string stock = get(r, "stockFont");
      check(stock != "0x0" && stock != "(missing)", "GetStockObject(DEFAULT_GUI_FONT) in the simulator", stock);
      for (const auto& f : kCreatedFonts) {
        std::string name = kControls[f.control].name;
        std::string bad = fontMismatch(r, f);
        check(bad.empty(), name + ": font " + f.height + ", " + f.weight + ", \"Segoe UI\", charset 1, quality 5",
              bad + "font " + get(r, childKey(f.control, "font")));
      }
      std::string title = get(r, childKey(kTitle, "font")), balance = get(r, childKey(kBalance, "font"));
      check(title != balance && title != stock && balance != stock && title != "0x0" && balance != "0x0",
            "titleLabel's and balanceLabel's fonts are two fonts of their own",
            "title " + title + ", balance " + balance + ", stock " + stock);
      for (int i = 0; i < kControlCount; ++i) {
        if (i == kTitle || i == kBalance) continue;
        std::string font = get(r, childKey(i, "font"));
        check(font == stock && get(r, childKey(i, "answered")) == "1",
              std::string(kControls[i].name) + ": the stock GUI font", "font " + font + ", stock " + stock);
      }
    }
  }
  if (reported) {   // only a probe known to have loaded can show that it left
    DWORD t0 = GetTickCount();
    while (moduleBase(sim.pid, L"tw_probe_fonts.dll") && GetTickCount() - t0 < kWaitMs) Sleep(20);
    check(!moduleBase(sim.pid, L"tw_probe_fonts.dll"), "probe unloads itself");
  }

  DWORD code = 0;
  check(closeSim(w, sim, code) && code == 0, "closing the window ends the process with 0",
        "exit code " + std::to_string(code));
}

}  // namespace e2e
