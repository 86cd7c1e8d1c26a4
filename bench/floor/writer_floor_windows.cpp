// The floor for "whole install": the least a program does to leave the same
// things on disk as an install, with no dialog at all. It writes the embedded
// image as %LOCALAPPDATA%\Tindlewick\Tindlewick.exe, a copy of its own file as
// Uninstall.exe beside it, and one value under the per-user uninstall key.
// Plain Win32 calls and fixed buffers: no C++ runtime beyond start-up.
//
// Built a second time with BENCH_DIALOGS defined, it also asks the install
// question first, shows the success box after the writes and starts the
// image: the same visible job as the installer, done the bare way, which
// tells the cost of the dialogs themselves from the cost of our code.
#include <windows.h>

#include <cstddef>

// The simulator's executable, from the installer's embedding step.
namespace installer {
extern const unsigned char appImage[];
extern const std::size_t appImageSize;
}  // namespace installer

namespace {

// Creates or truncates path and writes all bytes. False on any failure.
bool writeWhole(const wchar_t* path, const void* bytes, DWORD size) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
  return CloseHandle(file) && ok;
}

// Copies the running executable's file to target, read whole then written whole.
bool copySelf(const wchar_t* target) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  HANDLE file = CreateFileW(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  void* bytes = nullptr;
  DWORD read = 0;
  bool ok = GetFileSizeEx(file, &size) && size.HighPart == 0 &&
            (bytes = HeapAlloc(GetProcessHeap(), 0, size.LowPart)) != nullptr &&
            ReadFile(file, bytes, size.LowPart, &read, nullptr) && read == size.LowPart;
  CloseHandle(file);
  ok = ok && writeWhole(target, bytes, size.LowPart);
  if (bytes != nullptr) HeapFree(GetProcessHeap(), 0, bytes);
  return ok;
}

// folder + "\" + name into out (MAX_PATH units). False when it does not fit.
bool join(wchar_t* out, const wchar_t* folder, const wchar_t* name) {
  int n = lstrlenW(folder);
  if (n + 1 + lstrlenW(name) >= MAX_PATH) return false;
  lstrcpyW(out, folder);
  out[n] = L'\\';
  lstrcpyW(out + n + 1, name);
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
#if defined(BENCH_DIALOGS)
  if (MessageBoxW(nullptr,
                  L"Install Tindlewick Testnet for the current Windows user?\n\nTindlewick is a testnet-only "
                  L"wallet-flow simulator. It uses local mock balances, accepts only Tindlewick test identities, "
                  L"makes no network requests, installs no bundled software, and does not request administrator "
                  L"rights.",
                  L"Tindlewick Setup", MB_YESNO | MB_ICONINFORMATION) != IDYES)
    return 0;
#endif
  wchar_t local[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;

  wchar_t folder[MAX_PATH], image[MAX_PATH], uninstaller[MAX_PATH];
  if (!join(folder, local, L"Tindlewick") || !join(image, folder, L"Tindlewick.exe") ||
      !join(uninstaller, folder, L"Uninstall.exe"))
    return 1;
  if (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return 1;
  if (!writeWhole(image, installer::appImage, static_cast<DWORD>(installer::appImageSize))) return 1;
  if (!copySelf(uninstaller)) return 1;

  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tindlewick", 0,
                      nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 1;
  static const wchar_t name[] = L"Tindlewick Testnet";
  RegSetValueExW(key, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
  RegCloseKey(key);

#if defined(BENCH_DIALOGS)
  MessageBoxW(nullptr,
              L"Tindlewick Testnet was installed for the current Windows user.\n\nIt is a local wallet-flow "
              L"simulator. It does not store real cryptocurrency, private keys, or seed phrases and it does not "
              L"broadcast blockchain transactions.\n\nIt will open now.",
              L"Tindlewick Setup", MB_OK | MB_ICONINFORMATION);
  wchar_t commandLine[MAX_PATH + 2];
  wsprintfW(commandLine, L"\"%s\"", image);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started;
  if (!CreateProcessW(image, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) return 1;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
#endif
  return 0;
}
