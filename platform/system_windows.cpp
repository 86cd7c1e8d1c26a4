// Environment, executable path, process start and the plain clock on the real system.
#include <windows.h>

#include <algorithm>

#include "platform/filetime_windows.h"
#include "platform/platform.h"
#include "platform/wide_windows.h"

namespace plat {

namespace {

// "call: message", the error of a system call that names no path.
Error callError(const char* call, DWORD code) {
  Error err{code, {}};
  err.text.append(call).append(": ").append(systemMessage(code));
  return err;
}

// A W function that writes a text into the buffer it is given: input is the
// one text it takes, if any.
using AskText = DWORD (*)(const wchar_t* input, wchar_t* buffer, DWORD size);

// The text such a function writes, into text; text is left alone otherwise.
// They all answer alike: the units written, NUL not counted, when the text
// fits; 0 on failure, with the reason in the last error (an empty
// environment value too answers 0, with no error); otherwise the size the
// text needs, NUL counted or not, or (GetModuleFileNameW) the buffer's own
// size with the text cut short. The buffer then grows to that size and one
// unit more, or to twice its size when that is larger, and the function is
// asked again: the text may have changed between two calls. False, with
// ERROR_INSUFFICIENT_BUFFER, once a buffer larger than any path or
// environment value Windows has (32,767 units) was still too small.
bool askText(AskText ask, const wchar_t* input, std::size_t first, std::string& text) {
  std::u16string buffer(first, u'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = ask(input, wbuf(buffer), static_cast<DWORD>(buffer.size()));
    if (n == 0) return false;
    if (n < buffer.size()) {
      text = narrow(buffer, n);
      return true;
    }
    if (buffer.size() > 32768) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return false;
    }
    buffer.resize(std::max<std::size_t>(static_cast<std::size_t>(n) + 1, buffer.size() * 2));
  }
}

}  // namespace

bool getEnv(const char* name, std::string& value) {
  const auto ask = [](const wchar_t* input, wchar_t* buffer, DWORD size) {
    return GetEnvironmentVariableW(input, buffer, size);
  };
  if (askText(ask, Wide(name).get(), 256, value)) return true;
  if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
  value.clear();  // set, but empty
  return true;
}

Error exePath(std::string& path) {
  const auto ask = [](const wchar_t*, wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); };
  if (askText(ask, nullptr, MAX_PATH, path)) return {};
  return callError("GetModuleFileNameW", GetLastError());
}

Error fullPath(const std::string& path, std::string& full) {
  const auto ask = [](const wchar_t* input, wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(input, size, buffer, nullptr);
  };
  if (askText(ask, Wide(path).get(), MAX_PATH, full)) return {};
  return osError("GetFullPathNameW", path, GetLastError());
}

Error systemDir(std::string& path) {
  const auto ask = [](const wchar_t*, wchar_t* buffer, DWORD size) -> DWORD { return GetSystemDirectoryW(buffer, size); };
  if (askText(ask, nullptr, MAX_PATH, path)) return {};
  return callError("GetSystemDirectoryW", GetLastError());
}

Error setCurrentDir(const std::string& folder) {
  return Error{SetCurrentDirectoryW(Wide(folder).get()) ? 0 : GetLastError(), {}};
}

Error startProcess(const std::string& path, const std::string& folder) {
  const Wide app(path);
  const Wide directory(folder);
  std::u16string commandLine = app.text.units;
  if (commandLine.find_first_of(u" \t") != std::u16string::npos) commandLine = u"\"" + commandLine + u"\"";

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
  const auto ask = [](const wchar_t*, wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); };
  // Room for the longest answer (MAX_PATH + 1 units) and its NUL.
  if (askText(ask, nullptr, MAX_PATH + 2, path)) return {};
  return callError("GetTempPathW", GetLastError());
}

std::int64_t nowNanos() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return unixNanosOf(ft);
}

void sleepMs(unsigned ms) { Sleep(ms); }

}  // namespace plat
