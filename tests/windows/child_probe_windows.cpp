// tw_child_probe.exe: the process that plat::startProcess starts in the
// platform tables. It takes no arguments (startProcess passes none) and reads
// its orders from the environment it inherited:
//   TW_PROBE_REPORT   where to write what it got (required)
//   TW_PROBE_STARTED  an event to set as soon as it runs (optional)
//   TW_PROBE_HANDLE   a handle value, in decimal, that the starting process
//                     holds as inheritable (optional)
//   TW_PROBE_RELEASE  an event to wait for, at most 15 s, before reporting
// The report, UTF-8, one "key=value" a line:
//   command_line=<GetCommandLineW>
//   exe_path=<plat::exePath, or "error: ...">
//   current_directory=<GetCurrentDirectoryW>
//   stdin=<what>, stdout=<what>, stderr=<what>: "null device" when the handle is
//     a character device that is no console, reads as empty at once and takes
//     writes; else what it is
//   handle=<what TW_PROBE_HANDLE is here>: "none" when GetHandleInformation
//     fails on it, "file of N bytes" when it is a file, else "another object"
//   released=1 when the event came, 0 when the wait ran out
// A GUI program like Tindlewick.exe, so it gets what a started simulator gets.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "platform/platform.h"

namespace {

std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring env(const wchar_t* name) {
  wchar_t buffer[1024];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

struct Read {
  HANDLE handle;
  BOOL ok = FALSE;
  DWORD got = 0;
};

DWORD WINAPI readOnce(void* param) {
  auto* r = static_cast<Read*>(param);
  char buffer[16];
  r->ok = ReadFile(r->handle, buffer, sizeof buffer, &r->got, nullptr);
  return 0;
}

std::string describe(DWORD which, bool input) {
  const HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return "none";
  const DWORD type = GetFileType(h);
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode)) return "console";
  if (type != FILE_TYPE_CHAR) return "file type " + std::to_string(type);
  if (input) {
    // In a thread: anything but the null device might block.
    Read r{h};
    HANDLE thread = CreateThread(nullptr, 0, readOnce, &r, 0, nullptr);
    if (thread == nullptr) return "no thread";
    // The null device answers at once; a minute is a hang guard for a device that blocks.
    const bool done = WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0;
    if (!done) return "a character device that blocks";  // the thread is left; the process ends soon
    CloseHandle(thread);
    if (!r.ok || r.got != 0) return "a character device that reads data";
  } else {
    DWORD written = 0;
    if (!WriteFile(h, "probe", 5, &written, nullptr) || written != 5) return "a character device that refuses writes";
  }
  return "null device";
}

// What the value the starting process passed stands for in this process.
std::string describeHandleValue(const std::wstring& value) {
  const auto h = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(value.c_str(), nullptr, 10)));
  DWORD flags = 0;
  if (!GetHandleInformation(h, &flags)) return "none";
  LARGE_INTEGER size{};
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size)) return "file of " + std::to_string(size.QuadPart) + " bytes";
  return "another object";
}

void signal(const wchar_t* variable) {
  const std::wstring name = env(variable);
  if (name.empty()) return;
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
  if (event == nullptr) return;
  SetEvent(event);
  CloseHandle(event);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring reportPath = env(L"TW_PROBE_REPORT");
  if (reportPath.empty()) return 2;
  signal(L"TW_PROBE_STARTED");

  std::string report = "command_line=" + utf8(GetCommandLineW()) + "\n";
  std::string self;
  const std::string err = plat::exePath(self).text;
  report += "exe_path=" + (err.empty() ? self : "error: " + err) + "\n";
  wchar_t directory[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, directory);
  report += "current_directory=" + (n > 0 && n <= MAX_PATH ? utf8(std::wstring(directory, n)) : "?") + "\n";
  report += "stdin=" + describe(STD_INPUT_HANDLE, true) + "\n";
  report += "stdout=" + describe(STD_OUTPUT_HANDLE, false) + "\n";
  report += "stderr=" + describe(STD_ERROR_HANDLE, false) + "\n";
  const std::wstring handle = env(L"TW_PROBE_HANDLE");
  if (!handle.empty()) report += "handle=" + describeHandleValue(handle) + "\n";

  const std::wstring release = env(L"TW_PROBE_RELEASE");
  if (!release.empty()) {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, release.c_str());
    // The test releases it once the start has returned; 5 minutes is a hang guard.
    const bool released = event != nullptr && WaitForSingleObject(event, 300000) == WAIT_OBJECT_0;
    if (event != nullptr) CloseHandle(event);
    report += std::string("released=") + (released ? "1" : "0") + "\n";
  }

  // Whole or not at all: written beside, then moved into place.
  const std::wstring partial = reportPath + L".part";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != report.size()) return 4;
  return MoveFileExW(partial.c_str(), reportPath.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
