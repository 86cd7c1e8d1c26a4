// tw_smash_probe.exe <smash|smash-diverted|guard FILE>: the shipped
// executables' stack guard (platform/stack_guard_windows.cpp, unchanged) in a
// program built with -fstack-protector-strong, as they are.
//   smash           a function writes past the end of its array, over the
//                   guard; its return finds the guard changed, and the process
//                   must end there with STATUS_STACK_BUFFER_OVERRUN, never
//                   reaching the exit code 3.
//   smash-diverted  the same after every entry of its import table but
//                   ExitProcess has been pointed at a function that exits with
//                   6, as an attacker who can write memory would: the failure
//                   path must still end with STATUS_STACK_BUFFER_OVERRUN.
//   guard FILE      writes the 8 bytes of the guard that start-up chose to FILE
//                   and exits with 0.
#include <windows.h>

#include <cstdint>

extern "C" std::uintptr_t __stack_chk_guard;  // NOLINT: the compiler's name

namespace {

// Read at run time, so the compiler cannot see that the write is too long.
volatile std::size_t overrun = 64;
volatile char sink;

__attribute__((noinline)) void smash() {
  char buffer[16];
  // A loop of its own rather than memset: smash-diverted leaves no import to call.
  for (std::size_t i = 0; i < overrun; ++i) reinterpret_cast<volatile char*>(buffer)[i] = 'x';
  sink = buffer[1];
}

[[noreturn]] void WINAPI diverted() { ExitProcess(6); }

bool isExitProcess(const char* name) {
  const char want[] = "ExitProcess";
  for (std::size_t i = 0; i < sizeof want; ++i)
    if (name[i] != want[i]) return false;
  return true;
}

// Points every import of this image but ExitProcess at diverted. The slots are
// all made writable first, and the names compared by hand: once a slot is
// diverted, nothing here calls through the table again.
void divertImports() {
  auto* const base = reinterpret_cast<std::uint8_t*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  const auto* first = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto* d = first; d->Name != 0; ++d) {
      const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + d->OriginalFirstThunk);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + d->FirstThunk);
      std::size_t count = 0;
      while (names[count].u1.AddressOfData != 0) ++count;
      if (pass == 0) {
        DWORD old = 0;
        VirtualProtect(slots, count * sizeof *slots, PAGE_READWRITE, &old);
        continue;
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (!IMAGE_SNAP_BY_ORDINAL64(names[i].u1.Ordinal) &&
            isExitProcess(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData)->Name))
          continue;
        slots[i].u1.Function = reinterpret_cast<ULONGLONG>(&diverted);
      }
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && lstrcmpW(argv[1], L"smash") == 0) {
    smash();
    return 3;
  }
  if (argc == 2 && lstrcmpW(argv[1], L"smash-diverted") == 0) {
    divertImports();
    smash();
    return 3;
  }
  if (argc == 3 && lstrcmpW(argv[1], L"guard") == 0) {
    const std::uint64_t guard = __stack_chk_guard;
    const HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, &guard, sizeof guard, &written, nullptr);
    CloseHandle(file);
    return ok && written == sizeof guard ? 0 : 2;
  }
  return 2;
}
