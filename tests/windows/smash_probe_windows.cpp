// tw_smash_probe.exe <smash|guard>: the shipped executables' stack guard
// (platform/stack_guard_windows.cpp, unchanged) in a program built with
// -fstack-protector-strong, as they are.
//   smash  a function writes past the end of its array, over the guard; its
//          return finds the guard changed, and the process must end there
//          with STATUS_STACK_BUFFER_OVERRUN, never reaching the exit code 3.
//   guard  exits with bits 8 to 39 of the guard that start-up chose, so that
//          two runs can be compared; with 4 when its low byte is not zero,
//          with 5 when it still holds the value it has before start-up.
#include <windows.h>

#include <cstdint>
#include <cstring>

extern "C" std::uintptr_t __stack_chk_guard;  // NOLINT: the compiler's name

namespace {

// Read at run time, so the compiler cannot see that the write is too long.
volatile std::size_t overrun = 64;
volatile char sink;

__attribute__((noinline)) void smash() {
  char buffer[16];
  std::memset(buffer, 'x', overrun);
  sink = buffer[1];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  if (lstrcmpW(argv[1], L"smash") == 0) {
    smash();
    return 3;
  }
  if (lstrcmpW(argv[1], L"guard") == 0) {
    if (__stack_chk_guard == 0x2B992DDFA232u) return 5;
    if ((__stack_chk_guard & 0xFF) != 0) return 4;
    return static_cast<int>(static_cast<DWORD>(__stack_chk_guard >> 8));
  }
  return 2;
}
