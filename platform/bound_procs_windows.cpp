// Resolves the bound procedures against the real system, loading each library
// from the system directory only.
//
// Built once for each executable, with the lists it calls: TW_BINDS_SIMULATOR
// (the window's and the shared list), TW_BINDS_INSTALLER (the shared and the
// installer's), or neither, for test programs that hold both entries. Only
// those names are carried, and requireProc<P> exists only for them.
// Our declarations first: <windows.h> defines its constants as macros, which
// would rewrite the same names in platform/win_types.h.
#include "platform/bound_procs.h"

#include <windows.h>

namespace win {
namespace {

#if defined(TW_BINDS_SIMULATOR)
#define TW_BOUND_HERE(X) TW_WINDOW_PROCS(X) TW_SHARED_PROCS(X)
constexpr size_t firstHere = 0;
#elif defined(TW_BINDS_INSTALLER)
#define TW_BOUND_HERE(X) TW_SHARED_PROCS(X) TW_INSTALLER_PROCS(X)
constexpr size_t firstHere = sharedProcsFirst;
#else
#define TW_BOUND_HERE(X) TW_BOUND_PROCS(X)
constexpr size_t firstHere = 0;
#endif

// This executable's procedures: a run of Proc from firstHere, their names
// and their libraries.
constexpr char names[] = TW_BOUND_HERE(TW_PROC_NAME);
constexpr Dll procDlls[] = {
#define TW_PROC_DLL(dll, name, ret, params) Dll::dll,
    TW_BOUND_HERE(TW_PROC_DLL)
#undef TW_PROC_DLL
};
constexpr size_t countHere = sizeof(procDlls) / sizeof(procDlls[0]);
constexpr auto nameAt = nameOffsets<countHere>(names);
static_assert(nameAt.at[countHere] == sizeof names - 1);

// The file names of the libraries this executable's procedures are in, one
// block of text as the procedures' names are; the others are not carried.
constexpr const wchar_t* dllFiles[] = {L"user32.dll", L"kernel32.dll",         L"gdi32.dll", L"advapi32.dll",
                                       L"bcrypt.dll", L"bcryptprimitives.dll", L"ntdll.dll", L"ole32.dll"};
static_assert(sizeof(dllFiles) / sizeof(dllFiles[0]) == static_cast<size_t>(Dll::Count));
constexpr bool dllHere(size_t dll) {
  for (const Dll d : procDlls)
    if (static_cast<size_t>(d) == dll) return true;
  return false;
}
constexpr size_t dllTextSizeHere() {
  size_t size = 0;
  for (size_t dll = 0; dll < static_cast<size_t>(Dll::Count); ++dll) {
    if (!dllHere(dll)) continue;
    for (const wchar_t* c = dllFiles[dll]; *c != L'\0'; ++c) ++size;
    ++size;
  }
  return size;
}
constexpr size_t dllTextSize = dllTextSizeHere();
struct DllNames {
  wchar_t text[dllTextSize];
  std::uint8_t at[static_cast<size_t>(Dll::Count)];  // where each starts in text
};
constexpr DllNames dllNamesHere() {
  DllNames out{};
  size_t at = 0;
  for (size_t dll = 0; dll < static_cast<size_t>(Dll::Count); ++dll) {
    if (!dllHere(dll)) continue;
    out.at[dll] = static_cast<std::uint8_t>(at);
    for (const wchar_t* c = dllFiles[dll]; *c != L'\0'; ++c) out.text[at++] = *c;
    out.text[at++] = L'\0';
  }
  return out;
}
constexpr DllNames dllNames = dllNamesHere();
static_assert(dllTextSize < 256);

HMODULE modules[static_cast<size_t>(Dll::Count)];
bool moduleTried[static_cast<size_t>(Dll::Count)];
void* procs[countHere];
bool procTried[countHere];

}  // namespace

void* boundProc(Proc proc) {
  // Another executable's procedure: never linked to a call here (see
  // requireProc<P>); asked for by number, it does not exist.
  // (Below firstHere the difference wraps round to a number past the end.)
  const size_t index = static_cast<size_t>(proc) - firstHere;
  if (index >= countHere) return nullptr;
  if (!procTried[index]) {
    procTried[index] = true;
    const auto dll = static_cast<size_t>(procDlls[index]);
    if (!moduleTried[dll]) {
      moduleTried[dll] = true;
      modules[dll] = LoadLibraryExW(dllNames.text + dllNames.at[dll], nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    if (modules[dll] != nullptr) {
      procs[index] = reinterpret_cast<void*>(GetProcAddress(modules[dll], names + nameAt.at[index]));
    }
  }
  return procs[index];
}

template <Proc P>
void* requireProc() {
  return requireProc(P);
}
#define TW_PROC_INSTANCE(dll, name, ret, params) template void* requireProc<Proc::name>();
TW_BOUND_HERE(TW_PROC_INSTANCE)
#undef TW_PROC_INSTANCE

void procUnavailable(Proc) {
  // Quietly, like every other way out: a system without one of these cannot
  // run the program, and there is no window to say so in.
  ExitProcess(0);
}

}  // namespace win
