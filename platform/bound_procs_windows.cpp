// Resolves the bound procedures against the real system, loading each library
// from the system directory only.
// Our declarations first: <windows.h> defines its constants as macros, which
// would rewrite the same names in platform/win_types.h.
#include "platform/bound_procs.h"

#include <windows.h>

namespace win {
namespace {

// Each procedure's library, by Proc (names are in procNameText).
const Dll procDlls[] = {
#define TW_PROC_DLL(dll, name, ret, params) Dll::dll,
    TW_BOUND_PROCS(TW_PROC_DLL)
#undef TW_PROC_DLL
};

const wchar_t* const dllNames[] = {L"user32.dll", L"kernel32.dll",         L"gdi32.dll", L"advapi32.dll",
                                   L"bcrypt.dll", L"bcryptprimitives.dll", L"ntdll.dll"};

static_assert(sizeof(procDlls) / sizeof(procDlls[0]) == static_cast<size_t>(Proc::Count));
static_assert(sizeof(dllNames) / sizeof(dllNames[0]) == static_cast<size_t>(Dll::Count));

HMODULE modules[static_cast<size_t>(Dll::Count)];
bool moduleTried[static_cast<size_t>(Dll::Count)];
void* procs[static_cast<size_t>(Proc::Count)];
bool procTried[static_cast<size_t>(Proc::Count)];

}  // namespace

void* boundProc(Proc proc) {
  const auto index = static_cast<size_t>(proc);
  if (!procTried[index]) {
    procTried[index] = true;
    const auto dll = static_cast<size_t>(procDlls[index]);
    if (!moduleTried[dll]) {
      moduleTried[dll] = true;
      modules[dll] = LoadLibraryExW(dllNames[dll], nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    if (modules[dll] != nullptr) {
      procs[index] = reinterpret_cast<void*>(GetProcAddress(modules[dll], procName(proc)));
    }
  }
  return procs[index];
}

void procUnavailable(Proc) {
  // Quietly, like every other way out: a system without one of these cannot
  // run the program, and there is no window to say so in.
  ExitProcess(0);
}

}  // namespace win
