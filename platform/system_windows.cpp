// Environment, executable path, process start and clock on the real system.
#include <windows.h>

#include "platform/platform.h"
#include "platform/wide_windows.h"

namespace plat {

namespace {

CivilTime civil(const SYSTEMTIME& t) {
  CivilTime c;
  c.year = t.wYear;
  c.month = t.wMonth;
  c.day = t.wDay;
  c.hour = t.wHour;
  c.minute = t.wMinute;
  c.second = t.wSecond;
  return c;
}

// "call: message", the error of a system call that names no path.
Error callError(const char* call, DWORD code) {
  Error err{code, {}};
  err.text.append(call).append(": ").append(systemMessage(code));
  return err;
}

}  // namespace

bool getEnv(const char* name, std::string& value) {
  const Wide wname(name);
  std::u16string buffer(256, u'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wname.get(), wbuf(buffer), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      value.clear();
      return true;
    }
    if (n < buffer.size()) {
      value = narrow(buffer, n);
      return true;
    }
    buffer.resize(n);
  }
}

Error exePath(std::string& path) {
  std::u16string buffer(MAX_PATH, u'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, wbuf(buffer), static_cast<DWORD>(buffer.size()));
    if (n == 0) return callError("GetModuleFileNameW", GetLastError());
    if (n < buffer.size()) {
      path = narrow(buffer, n);
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

Error fullPath(const std::string& path, std::string& full) {
  const Wide w(path);
  std::u16string buffer(MAX_PATH, u'\0');
  // A result as large as the buffer or larger is the size it needs, NUL
  // included; the current directory may change between two calls, so ask
  // again a few times rather than once.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = GetFullPathNameW(w.get(), static_cast<DWORD>(buffer.size()), wbuf(buffer), nullptr);
    if (n == 0) return osError("GetFullPathNameW", path, GetLastError());
    if (n < buffer.size()) {
      full = narrow(buffer, n);
      return {};
    }
    buffer.resize(n);
  }
  return osError("GetFullPathNameW", path, ERROR_INSUFFICIENT_BUFFER);
}

Error systemDir(std::string& path) {
  std::u16string buffer(MAX_PATH, u'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const UINT n = GetSystemDirectoryW(wbuf(buffer), static_cast<UINT>(buffer.size()));
    if (n == 0) return callError("GetSystemDirectoryW", GetLastError());
    if (n < buffer.size()) {
      path = narrow(buffer, n);
      return {};
    }
    buffer.resize(n);
  }
  return callError("GetSystemDirectoryW", ERROR_INSUFFICIENT_BUFFER);
}

Error setCurrentDir(const std::string& folder) {
  return Error{SetCurrentDirectoryW(Wide(folder).get()) ? 0 : GetLastError(), {}};
}

Error startProcess(const std::string& path, const std::string& folder) {
  const Wide app(path);
  std::u16string commandLine = app.units;
  if (commandLine.find_first_of(u" \t") != std::u16string::npos) commandLine = u"\"" + commandLine + u"\"";
  const Wide directory(folder);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  if (nul == INVALID_HANDLE_VALUE) return osError("fork/exec", path, GetLastError());

  // Inheriting is all or nothing without a list: whatever the installer was
  // given as inheritable (a script's pipe, say) would reach the simulator and
  // outlive the installer. The list names the one handle the child gets; it
  // serves as standard input, output and error alike.
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);  // asks the size; "fails" by design
  std::string listBytes(listSize, '\0');
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
  if (listSize == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &listSize)) {
    const DWORD code = GetLastError();
    CloseHandle(nul);
    return osError("fork/exec", path, code);
  }
  bool started = false;
  PROCESS_INFORMATION process{};
  if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &nul, sizeof nul, nullptr, nullptr)) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul;
    startup.StartupInfo.hStdOutput = nul;
    startup.StartupInfo.hStdError = nul;
    startup.lpAttributeList = list;
    // Its own folder as current directory: the installer's (often a
    // Downloads folder or a USB stick) stays free once the installer ends.
    started = CreateProcessW(app.get(), wbuf(commandLine), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                             nullptr, directory.get(), &startup.StartupInfo, &process) != 0;
  }
  const DWORD code = started ? 0 : GetLastError();
  DeleteProcThreadAttributeList(list);
  CloseHandle(nul);
  if (!started) return osError("fork/exec", path, code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

bool toOemCodePage(std::string_view utf8, std::string& out) {
  out.clear();
  const std::u16string units = text::toUtf16(utf8);
  if (units.empty()) return true;
  const UINT codePage = GetOEMCP();
  const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
  const int count = static_cast<int>(units.size());
  // A system set to use UTF-8 everywhere has 65001 as its OEM page, where
  // every character maps and the no-best-fit checks are not allowed.
  if (codePage == CP_UTF8) {
    out = text::toUtf8(units);
    return true;
  }
  // No best-fit look-alikes (a path with "ö" must not turn into one with "o"),
  // and a default character used means a character has no mapping.
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, count, nullptr, 0, nullptr,
                                    &usedDefault);
  if (n <= 0 || usedDefault) return false;
  std::string bytes(static_cast<std::size_t>(n), '\0');
  if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, count, bytes.data(), n, nullptr,
                          &usedDefault) != n ||
      usedDefault)
    return false;
  out = std::move(bytes);
  return true;
}

Error tempDir(std::string& path) {
  // Room for the longest answer (MAX_PATH + 1 units and the NUL); a larger
  // result means the buffer was too small and is the size it needs.
  std::u16string buffer(MAX_PATH + 2, u'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), wbuf(buffer));
    if (n == 0) return callError("GetTempPathW", GetLastError());
    if (n < buffer.size()) {
      path = narrow(buffer, n);
      return {};
    }
    buffer.resize(static_cast<std::size_t>(n) + 1);
  }
  return callError("GetTempPathW", ERROR_INSUFFICIENT_BUFFER);
}

Now now() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  ULARGE_INTEGER ticks;
  ticks.LowPart = ft.dwLowDateTime;
  ticks.HighPart = ft.dwHighDateTime;
  constexpr std::int64_t unixEpochTicks = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601
  Now result;
  result.unixNanos = (static_cast<std::int64_t>(ticks.QuadPart) - unixEpochTicks) * 100;
  SYSTEMTIME utc, local;
  FileTimeToSystemTime(&ft, &utc);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  result.utc = civil(utc);
  result.local = civil(local);
  return result;
}

void sleepMs(unsigned ms) { Sleep(ms); }

}  // namespace plat
