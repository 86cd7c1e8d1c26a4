// Resolves the bound procedures against the real system, loading each library
// from the system directory only.
// Our declarations first: <windows.h> defines its constants as macros, which
// would rewrite the same names in platform/win_types.h.
#include "platform/bound_procs.h"

#include <windows.h>

namespace win {
namespace {

struct ProcEntry {
  Dll dll;
  const char* name;
};

const ProcEntry procTable[] = {
#define TW_PROC_ENTRY(dll, name, ret, params) {Dll::dll, #name},
    TW_BOUND_PROCS(TW_PROC_ENTRY)
#undef TW_PROC_ENTRY
};

const wchar_t* const dllNames[] = {L"user32.dll",   L"kernel32.dll", L"gdi32.dll",
                                   L"advapi32.dll", L"bcrypt.dll",   L"bcryptprimitives.dll"};

static_assert(sizeof(procTable) / sizeof(procTable[0]) == static_cast<size_t>(Proc::Count));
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
    const auto dll = static_cast<size_t>(procTable[index].dll);
    if (!moduleTried[dll]) {
      moduleTried[dll] = true;
      modules[dll] = LoadLibraryExW(dllNames[dll], nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    if (modules[dll] != nullptr) {
      procs[index] = reinterpret_cast<void*>(GetProcAddress(modules[dll], procTable[index].name));
    }
  }
  return procs[index];
}

}  // namespace win
