// Injected failures for the real Win32 layer.
//
// The test executable is linked with -Wl,--wrap=__imp_<name> for every entry
// of TW_WRAPPED_PROCS, so each call that the unchanged *_windows.cpp objects
// make through their import table lands in a wrapper here first. Outside a
// Session the wrapper only forwards. Inside one it records the call ("name"
// and its path and handle arguments, paths shortened to the session's base
// folder), keeps the handles the call opened, and lets a test's hook answer
// in place of the system: fail with an error code, cut a write short, change
// the file system between two calls, or forward to wraps::real.
//
// To wrap one more procedure, add its line here; tests/windows/CMakeLists.txt
// reads the names from this list for the linker.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// name, return type, parameters, arguments
// clang-format off
#define TW_WRAPPED_PROCS(X) \
  X(CreateFileW, HANDLE, (LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags, HANDLE templateFile), (path, access, share, security, disposition, flags, templateFile)) \
  X(ReadFile, BOOL, (HANDLE file, LPVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED overlapped), (file, buffer, size, done, overlapped)) \
  X(WriteFile, BOOL, (HANDLE file, LPCVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED overlapped), (file, buffer, size, done, overlapped)) \
  X(GetFileSizeEx, BOOL, (HANDLE file, PLARGE_INTEGER size), (file, size)) \
  X(FlushFileBuffers, BOOL, (HANDLE file), (file)) \
  X(CloseHandle, BOOL, (HANDLE handle), (handle)) \
  X(MoveFileExW, BOOL, (LPCWSTR from, LPCWSTR to, DWORD flags), (from, to, flags)) \
  X(DeleteFileW, BOOL, (LPCWSTR path), (path)) \
  X(GetFileAttributesW, DWORD, (LPCWSTR path), (path)) \
  X(SetFileAttributesW, BOOL, (LPCWSTR path, DWORD attributes), (path, attributes)) \
  X(CreateDirectoryW, BOOL, (LPCWSTR path, LPSECURITY_ATTRIBUTES security), (path, security)) \
  X(Sleep, void, (DWORD milliseconds), (milliseconds)) \
  X(GetEnvironmentVariableW, DWORD, (LPCWSTR name, LPWSTR buffer, DWORD size), (name, buffer, size)) \
  X(GetModuleFileNameW, DWORD, (HMODULE module, LPWSTR buffer, DWORD size), (module, buffer, size)) \
  X(CreateProcessW, BOOL, (LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processSecurity, LPSECURITY_ATTRIBUTES threadSecurity, BOOL inherit, DWORD creationFlags, LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process), (application, commandLine, processSecurity, threadSecurity, inherit, creationFlags, environment, directory, startup, process)) \
  X(WaitForSingleObject, DWORD, (HANDLE handle, DWORD milliseconds), (handle, milliseconds)) \
  X(SetDefaultDllDirectories, BOOL, (DWORD flags), (flags)) \
  X(LoadLibraryExW, HMODULE, (LPCWSTR name, HANDLE file, DWORD flags), (name, file, flags)) \
  X(RemoveDirectoryW, BOOL, (LPCWSTR path), (path)) \
  X(GetTempPathW, DWORD, (DWORD size, LPWSTR buffer), (size, buffer)) \
  X(GetFullPathNameW, DWORD, (LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart), (path, size, buffer, filePart)) \
  X(GetSystemDirectoryW, UINT, (LPWSTR buffer, UINT size), (buffer, size)) \
  X(SetCurrentDirectoryW, BOOL, (LPCWSTR path), (path)) \
  X(InitializeProcThreadAttributeList, BOOL, (LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count, DWORD flags, PSIZE_T size), (list, count, flags, size)) \
  X(UpdateProcThreadAttribute, BOOL, (LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, DWORD_PTR attribute, PVOID value, SIZE_T size, PVOID previous, PSIZE_T returned), (list, flags, attribute, value, size, previous, returned)) \
  X(DeleteProcThreadAttributeList, void, (LPPROC_THREAD_ATTRIBUTE_LIST list), (list)) \
  X(CreateFileMappingW, HANDLE, (HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCWSTR name), (file, security, protect, sizeHigh, sizeLow, name)) \
  X(MapViewOfFile, LPVOID, (HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T size), (mapping, access, offsetHigh, offsetLow, size)) \
  X(UnmapViewOfFile, BOOL, (LPCVOID view), (view)) \
  X(GetFileInformationByHandle, BOOL, (HANDLE file, LPBY_HANDLE_FILE_INFORMATION info), (file, info)) \
  X(FindFirstFileExW, HANDLE, (LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID found, FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags), (pattern, level, found, search, filter, flags)) \
  X(FindNextFileW, BOOL, (HANDLE search, LPWIN32_FIND_DATAW found), (search, found)) \
  X(FindClose, BOOL, (HANDLE search), (search)) \
  X(SetFileInformationByHandle, BOOL, (HANDLE file, FILE_INFO_BY_HANDLE_CLASS level, LPVOID info, DWORD size), (file, level, info, size)) \
  X(GetFinalPathNameByHandleW, DWORD, (HANDLE file, LPWSTR buffer, DWORD size, DWORD flags), (file, buffer, size, flags))
// clang-format on

namespace wraps {

// The system's own procedures, past the wrappers: for hooks and for setting
// up a case while a session records.
namespace real {
#define TW_WRAP_REAL_DECL(name, ret, params, args) ret WINAPI name params;
TW_WRAPPED_PROCS(TW_WRAP_REAL_DECL)
#undef TW_WRAP_REAL_DECL
}  // namespace real

// One hook a procedure; empty means forward to the system. A hook runs with
// recording paused, so what it calls itself is neither recorded nor hooked.
namespace hooks {
#define TW_WRAP_HOOK_DECL(name, ret, params, args) extern std::function<ret params> name;
TW_WRAPPED_PROCS(TW_WRAP_HOOK_DECL)
#undef TW_WRAP_HOOK_DECL
}  // namespace hooks

// Records the calls made while it lives; clears every hook when it ends.
class Session {
 public:
  // base: a folder whose path, with its separator, is left out of the record.
  explicit Session(std::string base = "");
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Every call, in order: "CreateFileW state.json.tmp", "CloseHandle state.json.tmp",
  // "MoveFileExW state.json.tmp state.json", "SetFileInformationByHandle
  // state.json disposition" (the class: basic, disposition, rename).
  std::vector<std::string> calls() const;
  // Only the calls of these procedures.
  std::vector<std::string> calls(std::initializer_list<const char*> procs) const;
  int count(const char* proc) const;
  // Handles opened by recorded calls (files, processes, threads) that no
  // CloseHandle has been given, and attribute lists initialised and not
  // deleted, and mappings and views of a file not closed or unmapped, and
  // searches of a folder not closed: "file state.json.tmp", "process ...",
  // "attribute list", "mapping x.exe", "view x.exe", "search list\\*".
  std::vector<std::string> openHandles() const;
};

// The path as the record shows it.
std::string shown(const std::wstring& path);

// A hook that fails every call: the error code set, `result` returned.
template <typename R>
auto fail(R result, DWORD code) {
  return [=](auto...) {
    SetLastError(code);
    return result;
  };
}

// A hook that fails the first `times` calls and forwards the rest to `real`.
template <typename R, typename Real>
auto failFirst(int times, R result, DWORD code, Real realProc) {
  return [=, left = times](auto... args) mutable {
    if (left > 0) {
      --left;
      SetLastError(code);
      return result;
    }
    return realProc(args...);
  };
}

}  // namespace wraps
