// tw_child_probe.exe for the platform tables: copies of it placed where a row
// needs a program, started and held there, and its reports read back. Set-up
// goes straight to the system (wraps::real), so a recording session sees only
// what the product does.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "tests/windows/scratch_windows.h"

namespace probe {

// The probe beside this test program.
inline std::string exe() {
  wchar_t self[MAX_PATH];
  const DWORD n = wraps::real::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return paths::join({paths::parent(scratch::narrow(std::wstring(self, n))), "tw_child_probe.exe"});
}

// A copy of the probe at `path`, its folders made.
inline void place(const std::string& path) {
  const std::wstring w = scratch::wide(path);
  for (std::size_t at = w.find(L'\\', 3); at != std::wstring::npos; at = w.find(L'\\', at + 1))
    wraps::real::CreateDirectoryW(w.substr(0, at).c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(scratch::wide(exe()).c_str(), w.c_str(), FALSE)) << "copy to " << path;
}

// Sets the variable for the programs started next; "" unsets it.
inline void setEnv(const wchar_t* name, const std::string& value) {
  SetEnvironmentVariableW(name, value.empty() ? nullptr : scratch::wide(value).c_str());
}

// The probe's report, once it is there (at most 30 s).
inline std::map<std::string, std::string> awaitReport(const std::string& reportPath) {
  std::map<std::string, std::string> fields;
  for (int i = 0; i < 600 && !scratch::exists(reportPath); ++i) wraps::real::Sleep(50);
  const std::string report = scratch::contents(reportPath);
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

// A copy of the probe running from `path` for as long as this lives: held at
// its release event, so its file is a running program's image throughout.
// Ending lets it go and waits for it to exit.
class Running {
 public:
  explicit Running(const std::string& path) {
    place(path);
    const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    started_ = CreateEventW(nullptr, TRUE, FALSE, (L"Local\\tw-probe-started-" + tag).c_str());
    release_ = CreateEventW(nullptr, TRUE, FALSE, (L"Local\\tw-probe-release-" + tag).c_str());
    setEnv(L"TW_PROBE_REPORT", path + ".report");
    setEnv(L"TW_PROBE_STARTED", "Local\\tw-probe-started-" + scratch::narrow(tag));
    setEnv(L"TW_PROBE_RELEASE", "Local\\tw-probe-release-" + scratch::narrow(tag));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + scratch::wide(path) + L"\"";
    PROCESS_INFORMATION info{};
    if (wraps::real::CreateProcessW(scratch::wide(path).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                    nullptr, nullptr, &startup, &info)) {
      wraps::real::CloseHandle(info.hThread);
      process_ = info.hProcess;
      // A hang guard (5 minutes), far above a loaded machine's time to start.
      running_ = wraps::real::WaitForSingleObject(started_, 300000) == WAIT_OBJECT_0;
    }
    for (const wchar_t* name : {L"TW_PROBE_REPORT", L"TW_PROBE_STARTED", L"TW_PROBE_RELEASE"}) setEnv(name, "");
  }
  ~Running() {
    SetEvent(release_);
    if (process_ != nullptr) {
      wraps::real::WaitForSingleObject(process_, 300000);   // a hang guard
      wraps::real::CloseHandle(process_);
    }
    wraps::real::CloseHandle(started_);
    wraps::real::CloseHandle(release_);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // Started, and told so from inside the new process.
  bool running() const { return running_; }

 private:
  HANDLE started_ = nullptr;
  HANDLE release_ = nullptr;
  HANDLE process_ = nullptr;
  bool running_ = false;
};

}  // namespace probe
