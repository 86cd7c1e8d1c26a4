// The two process entries, app/main_windows.cpp and installer/main_windows.cpp,
// compiled unchanged under other names (see CMakeLists.txt), with the rest of
// each program replaced by a stub that notes what had happened by the time it
// got control. And the bound procedures' loader: each library from the system
// folder only, and a procedure that cannot be resolved never called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bound_procs.h"
#include "tests/windows/scratch_windows.h"
#include "tests/windows/win32_wraps.h"

// The system header declares wWinMain with C linkage, and so the renamed entries.
extern "C" int WINAPI simulatorEntry(HINSTANCE, HINSTANCE, PWSTR, int);
extern "C" int WINAPI installerEntry(HINSTANCE, HINSTANCE, PWSTR, int);

namespace {

using Calls = std::vector<std::string>;
namespace hooks = wraps::hooks;

wraps::Session* session = nullptr;
Calls atHandover;
std::u16string commandLineHandedOver;

}  // namespace

// The rest of each program, as the entries see it.
int runSimulator() {
  atHandover = session->calls();
  return 7;
}

namespace installer {
void runInstaller(std::u16string_view commandLine) {
  atHandover = session->calls();
  commandLineHandedOver = commandLine;
}
}  // namespace installer

namespace {

TEST(Entries, DllSearchRestrictedToTheSystemFolderBeforeAnythingElse) {
  struct Row {
    const char* name;
    int (*entry)(HINSTANCE, HINSTANCE, PWSTR, int);
    int exitCode;
  };
  const Row rows[] = {{"simulator", simulatorEntry, 7}, {"installer", installerEntry, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    atHandover = {"(never handed over)"};
    std::vector<DWORD> flags;
    wraps::Session s;
    session = &s;
    // Noted, not passed on: the test process keeps its own search order.
    hooks::SetDefaultDllDirectories = [&](DWORD f) {
      flags.push_back(f);
      return TRUE;
    };
    EXPECT_EQ(row.entry(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), SW_SHOWNORMAL), row.exitCode);
    session = nullptr;
    EXPECT_EQ(atHandover, Calls{"SetDefaultDllDirectories"});
    EXPECT_EQ(flags, std::vector<DWORD>{LOAD_LIBRARY_SEARCH_SYSTEM32});
  }
  EXPECT_EQ(commandLineHandedOver, reinterpret_cast<const char16_t*>(GetCommandLineW()));
}

TEST(BoundProcs, EachLibraryLoadedFromTheSystemFolderOnly) {
  // Procedures of libraries that nothing else in this program binds, so the
  // first call here is the one that loads.
  struct Row {
    win::Proc proc;
    const wchar_t* dll;
  };
  const Row rows[] = {
      {win::Proc::RegDeleteTreeW, L"advapi32.dll"},
      {win::Proc::GetStockObject, L"gdi32.dll"},
      {win::Proc::MessageBoxW, L"user32.dll"},
      {win::Proc::CoUninitialize, L"ole32.dll"},
  };
  for (const Row& row : rows) {
    wraps::Session s;
    std::vector<std::wstring> loads;
    std::vector<DWORD> flags;
    hooks::LoadLibraryExW = [&](LPCWSTR name, HANDLE file, DWORD f) {
      loads.push_back(name);
      flags.push_back(f);
      return wraps::real::LoadLibraryExW(name, file, f);
    };
    EXPECT_NE(win::boundProc(row.proc), nullptr);
    EXPECT_EQ(loads, std::vector<std::wstring>{row.dll});
    EXPECT_EQ(flags, std::vector<DWORD>{LOAD_LIBRARY_SEARCH_SYSTEM32});
  }
}

// A procedure that cannot be resolved (its library refused here, as on a
// system that lacks it) ends the process with exit code 0 at the call: the
// code after it never runs, and nothing calls through a null pointer, which
// under Wine also ends with code 0 but only after a page fault. The control
// call resolves and returns, reaching the probe's exit code 3; a call through
// null would end it with code 5.
TEST(BoundProcs, AnUnresolvableProcedureEndsTheProcessWithCodeZero) {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_TRUE(n > 0 && n < MAX_PATH);
  std::wstring probe(self, n);
  probe = probe.substr(0, probe.find_last_of(L'\\') + 1) + L"tw_unbound_probe.exe";
  struct Row {
    const wchar_t* mode;
    DWORD exitCode;
  };
  for (const Row& row : {Row{L"missing", 0}, Row{L"present", 3}}) {
    SCOPED_TRACE(scratch::narrow(row.mode));
    std::wstring commandLine = L"\"" + probe + L"\" " + row.mode;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    // A hang guard far above a loaded machine's time, below the case's time-out.
    if (WaitForSingleObject(process.hProcess, 300000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "hang guard: the probe still running after 5 minutes";
      TerminateProcess(process.hProcess, 1);
    }
    DWORD code = 0xFFFFFFFF;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(code, row.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace
