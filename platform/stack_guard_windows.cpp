// The stack protector's guard value and its failure handler, for the code
// built with -fstack-protector-strong.
//
// The compiler's own library for these imports advapi32.dll for its seed,
// which these executables do not import. This one takes its seed from the
// system's random source, bound by name from the system folder as every other
// procedure is, over a few kernel32 clocks and counters (stack_guard.h),
// before any protected function runs; a smashed guard ends the process at
// once, with the exit code of a failed stack cookie check.
#include "platform/stack_guard.h"

#include <windows.h>

#include <cstdint>

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the names the compiler's protected code calls
extern "C" {

// Compared on the way out of every protected function. A fixed value until
// start-up replaces it, so that nothing can run with a zero guard.
std::uintptr_t __stack_chk_guard = 0x2B992DDFA232u;

// Nothing more of this process runs: no handler, no destructor, and no call
// through the import table, whose entries stay writable and may be what the
// overrun was after. The system ends the process with
// STATUS_STACK_BUFFER_OVERRUN, as for a failed stack cookie check of its own.
[[noreturn]] void __stack_chk_fail() {
#if defined(_MSC_VER)
  __fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE);
#else
  // __fastfail, which this compiler's headers lack: int 0x29 with the code in ecx.
  __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
  __builtin_trap();  // never reached where fast fail exists (Windows 8 and later)
#endif
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// Runs from the C runtime's start-up, before every other constructor and
// before the entry: no protected function is on the stack when the guard
// changes, so none returns past a guard it did not start with.
__attribute__((constructor(101))) void seedStackGuard() {
  plat::GuardClocks clocks;
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  clocks.systemTime = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  clocks.counter = static_cast<std::uint64_t>(counter.QuadPart);
  clocks.ticks = GetTickCount64();
  clocks.processId = GetCurrentProcessId();
  clocks.threadId = GetCurrentThreadId();
  clocks.stackAddress = reinterpret_cast<std::uintptr_t>(&clocks);
  __stack_chk_guard = plat::chooseStackGuard(clocks);
}

}  // namespace
