// tw_unbound_probe.exe <missing|present>: makes one call through the
// product's bound procedures (platform/bound_procs_windows.cpp, unchanged)
// and, should that call return, exits with code 3.
//   missing  ProcessPrng, with its library refused at load time as on a
//            system that lacks it. The contract: the call never goes through
//            a null pointer; the process ends at once with exit code 0.
//   present  GetModuleHandleW, which resolves: the control, showing that a
//            call that returns does reach the exit code 3.
// A call through a null pointer would fault: that ends the process with exit
// code 5 here (Wine's own end of a faulting program is code 0 too, after a
// debugger has had its turn, so it could not tell the two apart).
// The load is refused by this program's own wrapper of LoadLibraryExW's
// import slot (linked with -Wl,--wrap=__imp_LoadLibraryExW).
#include "platform/bound_procs.h"  // before <windows.h>: its macros would rewrite our constants

#include <windows.h>

#include <cstdint>

extern "C" {
extern void* __real___imp_LoadLibraryExW;  // NOLINT: the linker's name for the import slot

static HMODULE WINAPI refuseOneLibrary(LPCWSTR name, HANDLE file, DWORD flags) {
  if (lstrcmpiW(name, L"bcryptprimitives.dll") == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD)>(__real___imp_LoadLibraryExW)(name, file, flags);
}
void* __wrap___imp_LoadLibraryExW = reinterpret_cast<void*>(&refuseOneLibrary);  // NOLINT: the linker's name
}

static LONG WINAPI endOnFault(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) ExitProcess(5);
  return EXCEPTION_CONTINUE_SEARCH;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  AddVectoredExceptionHandler(1, endOnFault);
  if (lstrcmpW(argv[1], L"missing") == 0) {
    std::uint8_t bytes[8];
    win::api::ProcessPrng(bytes, sizeof bytes);
  } else if (lstrcmpW(argv[1], L"present") == 0) {
    win::api::GetModuleHandleW(nullptr);
  } else {
    return 2;
  }
  return 3;
}
