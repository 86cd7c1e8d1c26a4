// The stack protector's guard value and its failure handler, for the code
// built with -fstack-protector-strong.
//
// The compiler's own library for these seeds the guard through the
// cryptography API of advapi32.dll, which these executables do not import.
// This one seeds it the way Windows' own stack cookies are seeded, from a few
// kernel32 counters, before any protected function runs; a smashed guard ends
// the process at once, with the exit code of a failed stack cookie check.
#include <windows.h>

#include <cstdint>

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the names the compiler's protected code calls
extern "C" {

// Compared on the way out of every protected function. A fixed value until
// start-up replaces it, so that nothing can run with a zero guard.
std::uintptr_t __stack_chk_guard = 0x2B992DDFA232u;

// Nothing more of this process runs: no handler, no destructor. The exit
// code is the one Windows gives a failed stack cookie check.
[[noreturn]] void __stack_chk_fail() {
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  __builtin_trap();  // should the call ever return
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// Runs from the C runtime's start-up, before every other constructor and
// before the entry: no protected function is on the stack when the guard
// changes, so none returns past a guard it did not start with.
__attribute__((constructor(101))) void seedStackGuard() {
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  std::uintptr_t seed = (static_cast<std::uintptr_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  seed ^= static_cast<std::uintptr_t>(GetCurrentProcessId()) << 32;
  seed ^= GetCurrentThreadId();
  seed ^= GetTickCount64();
  seed ^= static_cast<std::uintptr_t>(counter.QuadPart) << 32;
  seed ^= static_cast<std::uintptr_t>(counter.QuadPart);
  seed ^= reinterpret_cast<std::uintptr_t>(&seed);  // where the stack lies differs from run to run
  // A zero low byte: a string overflow that copies up to a NUL cannot write
  // the guard back as it was.
  __stack_chk_guard = seed & ~static_cast<std::uintptr_t>(0xFF);
}

}  // namespace
