// tw_probe_fonts.dll: loaded into the running simulator by the fonts
// scenario, it reads what Wine shows only to the window's own process (the
// font each control answers to WM_GETFONT, the window-class fields, and the
// current directory the process was started in) and writes it to
// "<its own path without .dll>.txt", one "key value" per line. The driver
// copies the DLL into a scratch folder first, so that is where the report
// lands.
//
// DllMain only starts a thread: window work under the loader lock could
// deadlock. The thread writes the report (through a temporary name, so the
// driver never reads half of it) and unloads the DLL as it ends.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HMODULE self = nullptr;
constexpr UINT kSendTimeoutMs = 3000;

struct Report {
  std::string text;
  void add(const char* key, const std::string& value) { text += std::string(key) + " " + value + "\n"; }
  void add(const char* key, long long value) { add(key, std::to_string(value)); }
  void addHex(const char* key, const void* value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)(ULONG_PTR)value);
    add(key, buf);
  }
};

std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s((size_t)n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize((size_t)n - 1);
  return s;
}

BOOL CALLBACK findMain(HWND w, LPARAM found) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[64];
  if (pid == GetCurrentProcessId() && GetClassNameW(w, cls, 64) > 0 && lstrcmpW(cls, L"TindlewickTestnetWindow") == 0) {
    *(HWND*)found = w;
    return FALSE;
  }
  return TRUE;
}

// True when p points into the executable's own image.
bool inExe(const void* p) {
  auto base = (const unsigned char*)GetModuleHandleW(nullptr);
  auto dos = (const IMAGE_DOS_HEADER*)base;
  auto nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  auto q = (const unsigned char*)p;
  return q >= base && q < base + nt->OptionalHeader.SizeOfImage;
}

void classFields(Report& r, HWND main) {
  r.add("class.style", (long long)GetClassLongPtrW(main, GCL_STYLE));
  r.add("class.cbClsExtra", (long long)GetClassLongPtrW(main, GCL_CBCLSEXTRA));
  r.add("class.cbWndExtra", (long long)GetClassLongPtrW(main, GCL_CBWNDEXTRA));
  r.add("class.hbrBackground", (long long)GetClassLongPtrW(main, GCLP_HBRBACKGROUND));
  r.add("class.hIcon", (long long)GetClassLongPtrW(main, GCLP_HICON));
  r.add("class.hIconSm", (long long)GetClassLongPtrW(main, GCLP_HICONSM));
  r.add("class.menuName", (long long)GetClassLongPtrW(main, GCLP_MENUNAME));
  r.addHex("class.hCursor", (void*)GetClassLongPtrW(main, GCLP_HCURSOR));
  r.addHex("arrowCursor", LoadCursorW(nullptr, IDC_ARROW));
  r.addHex("class.hModule", (void*)GetClassLongPtrW(main, GCLP_HMODULE));
  r.addHex("exeModule", GetModuleHandleW(nullptr));
  auto classProc = (void*)GetClassLongPtrW(main, GCLP_WNDPROC);
  auto windowProc = (void*)GetWindowLongPtrW(main, GWLP_WNDPROC);
  r.addHex("class.wndProc", classProc);
  r.addHex("window.wndProc", windowProc);
  r.add("class.wndProcInExe", classProc && inExe(classProc) ? 1 : 0);
  r.add("window.wndProcInExe", windowProc && inExe(windowProc) ? 1 : 0);
}

void fonts(Report& r, HWND main) {
  r.addHex("stockFont", GetStockObject(DEFAULT_GUI_FONT));
  int n = 0;
  for (HWND c = GetWindow(main, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    ++n;
    auto key = [&](const char* field) { return "child" + std::to_string(n) + "." + field; };
    DWORD_PTR font = 0;
    bool answered = SendMessageTimeoutW(c, WM_GETFONT, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &font) != 0;
    r.add(key("answered").c_str(), answered ? 1 : 0);
    r.addHex(key("font").c_str(), (void*)font);
    LOGFONTW lf{};
    int got = font ? GetObjectW((HGDIOBJ)font, sizeof lf, &lf) : 0;
    r.add(key("logfontBytes").c_str(), got);
    if (got != (int)sizeof lf) continue;
    r.add(key("height").c_str(), lf.lfHeight);
    r.add(key("width").c_str(), lf.lfWidth);
    r.add(key("escapement").c_str(), lf.lfEscapement);
    r.add(key("orientation").c_str(), lf.lfOrientation);
    r.add(key("weight").c_str(), lf.lfWeight);
    r.add(key("italic").c_str(), lf.lfItalic);
    r.add(key("underline").c_str(), lf.lfUnderline);
    r.add(key("strikeOut").c_str(), lf.lfStrikeOut);
    r.add(key("charSet").c_str(), lf.lfCharSet);
    r.add(key("outPrecision").c_str(), lf.lfOutPrecision);
    r.add(key("clipPrecision").c_str(), lf.lfClipPrecision);
    r.add(key("quality").c_str(), lf.lfQuality);
    r.add(key("pitchAndFamily").c_str(), lf.lfPitchAndFamily);
    r.add(key("face").c_str(), utf8(lf.lfFaceName));
  }
  r.add("children", n);
}

bool writeReport(const std::string& text) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  if (n < 5 || n >= MAX_PATH) return false;
  std::wstring report(path, n - 4);   // without ".dll"
  report += L".txt";
  std::wstring temp = report + L".tmp";
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
  CloseHandle(h);
  return ok && MoveFileExW(temp.c_str(), report.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The process's current directory, which it got from whoever started it.
std::string currentDirectory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return "(error " + std::to_string(GetLastError()) + ")";
  std::wstring dir(n, L'\0');
  n = GetCurrentDirectoryW(n, dir.data());
  dir.resize(n);
  return utf8(dir.c_str());
}

DWORD WINAPI probe(LPVOID) {
  Report r;
  r.add("pid", (long long)GetCurrentProcessId());
  r.add("currentDirectory", currentDirectory());
  HWND main = nullptr;
  EnumWindows(findMain, (LPARAM)&main);
  r.addHex("window", main);
  if (main) {
    classFields(r, main);
    fonts(r, main);
  }
  r.add("end", 1);   // the report is complete
  writeReport(r.text);
  FreeLibraryAndExitThread(self, 0);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = module;
    DisableThreadLibraryCalls(module);
    HANDLE t = CreateThread(nullptr, 0, probe, nullptr, 0, nullptr);
    if (t) CloseHandle(t);
  }
  return TRUE;
}
