// The stack guard the shipped executables are built with: a program built as
// they are (tw_smash_probe.exe) that overruns an array on its stack ends at
// the return, with the exit code of a failed stack cookie check, and every
// run starts with a guard of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Runs the probe with one argument; its exit code, or 0xFFFFFFFF when it could not be run.
DWORD runProbe(const wchar_t* mode) {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 0xFFFFFFFF;
  std::wstring probe(self, n);
  probe = probe.substr(0, probe.find_last_of(L'\\') + 1) + L"tw_smash_probe.exe";
  std::wstring commandLine = L"\"" + probe + L"\" " + mode;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return 0xFFFFFFFF;
  if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the probe did not end within 15 s";
    TerminateProcess(process.hProcess, 1);
  }
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(StackGuard, AnOverrunEndsTheProcessAtTheReturn) {
  EXPECT_EQ(runProbe(L"smash"), static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN));
}

TEST(StackGuard, EachRunChoosesItsOwnGuard) {
  const DWORD first = runProbe(L"guard");
  const DWORD second = runProbe(L"guard");
  for (const DWORD code : {first, second}) {
    EXPECT_NE(code, 5u) << "the guard was never set";
    EXPECT_NE(code, 4u) << "the guard's low byte is not zero";
    EXPECT_NE(code, 0xFFFFFFFFu) << "the probe did not run";
  }
  EXPECT_NE(first, second);
}

}  // namespace
