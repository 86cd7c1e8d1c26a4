// The stack guard the shipped executables are built with: a program built as
// they are (tw_smash_probe.exe) that overruns an array on its stack ends at
// the return, with the exit code of a failed stack cookie check, even with
// its import table diverted; every start chooses a guard of its own, and the
// system's random source alone moves every bit of it above the low byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/stack_guard.h"
#include "tests/windows/scratch_windows.h"

namespace {

constexpr std::uint64_t kLowByte = 0xFF;
constexpr std::uint64_t kBeforeStartUp = 0x2B992DDFA232u;  // the guard's value until start-up sets it

// Runs the probe with its arguments; its exit code, or 0xFFFFFFFF when it could not be run.
DWORD runProbe(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 0xFFFFFFFF;
  std::wstring probe(self, n);
  probe = probe.substr(0, probe.find_last_of(L'\\') + 1) + L"tw_smash_probe.exe";
  std::wstring commandLine = L"\"" + probe + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return 0xFFFFFFFF;
  // A hang guard far above a loaded machine's time, below the case's time-out.
  if (WaitForSingleObject(process.hProcess, 300000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "hang guard: the probe still running after 5 minutes";
    TerminateProcess(process.hProcess, 1);
  }
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(StackGuard, AnOverrunEndsTheProcessAtTheReturn) {
  for (const wchar_t* mode : {L"smash", L"smash-diverted"}) {
    SCOPED_TRACE(scratch::narrow(mode));
    EXPECT_EQ(runProbe(mode), static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN));
  }
}

// A bit stuck at one value never passes; a sound guard, whose 56 bits are
// random, fails by chance about once in 150,000 runs (56 in 2^23).
constexpr int kSamples = 24;

TEST(StackGuard, EveryStartChoosesAGuardOfItsOwn) {
  const std::string report = scratch::dir() + "\\guard.bin";
  std::uint64_t first = 0, varying = 0;
  for (int i = 0; i < kSamples; ++i) {
    ASSERT_EQ(runProbe(L"guard \"" + scratch::wide(report) + L"\""), 0u) << "start " << i;
    const std::string bytes = scratch::contents(report);
    ASSERT_EQ(bytes.size(), 8u) << "start " << i;
    std::uint64_t guard = 0;
    for (int b = 7; b >= 0; --b) guard = (guard << 8) | static_cast<unsigned char>(bytes[b]);
    EXPECT_NE(guard, kBeforeStartUp) << "start " << i << ": never set";
    EXPECT_EQ(guard & kLowByte, 0u) << "start " << i;
    if (i == 0) first = guard;
    varying |= guard ^ first;
  }
  EXPECT_EQ(varying, ~kLowByte) << std::hex << "bits that varied over " << std::dec << kSamples
                                << " starts: 0x" << std::hex << varying;
}

TEST(StackGuard, WithTheClocksHeldEqualTheRandomSourceMovesEveryBit) {
  plat::GuardClocks clocks;
  clocks.systemTime = 0x01DB6F3A5C2E1B00u;
  clocks.counter = 0x9A3F1C77;
  clocks.processId = 0x120;
  clocks.threadId = 0x124;
  clocks.stackAddress = 0x5FFE10;
  const std::uint64_t first = plat::chooseStackGuard(clocks);
  std::uint64_t varying = 0;
  for (int i = 1; i < kSamples; ++i) {
    const std::uint64_t guard = plat::chooseStackGuard(clocks);
    EXPECT_EQ(guard & kLowByte, 0u);
    varying |= guard ^ first;
  }
  EXPECT_EQ(varying, ~kLowByte) << std::hex << "bits that varied: 0x" << varying;
}

}  // namespace
