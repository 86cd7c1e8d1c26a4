// fuzz_replay.exe: the fuzz targets' entry points (tests/fuzz/*_fuzz.cpp, their
// property checks included) built for Windows and fed every input of the
// given corpus folders, so the parsers meet the Windows C runtime's strtod
// and printf too.
//
//   fuzz_replay.exe [--hang-guard-s N] <target>=<folder> ...
//   targets: state_file, amount, command_line, paths
//
// A broken property, a crash, or an input still running at the hang guard
// (default 60 s a input; a parser takes well under 1 ms for any input the
// fuzzer keeps) fails its target and names the file. How long an input took
// is no verdict: a loaded machine is slow, and speed is the bench's. Each
// target prints one line, with its slowest inputs:
//   ok - fuzz replay amount: 367 inputs, slowest 3.1 ms long_digits, ...
//   FAIL - fuzz replay amount: ...
// and the last line is "fuzz-replay: N passed, M failed" (targets).
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" int twFuzzStateFile(const std::uint8_t* data, std::size_t size);
extern "C" int twFuzzAmount(const std::uint8_t* data, std::size_t size);
extern "C" int twFuzzCommandLine(const std::uint8_t* data, std::size_t size);
extern "C" int twFuzzPaths(const std::uint8_t* data, std::size_t size);

namespace {

using Entry = int (*)(const std::uint8_t*, std::size_t);

const std::map<std::string, Entry> targets = {
    {"state_file", twFuzzStateFile},
    {"amount", twFuzzAmount},
    {"command_line", twFuzzCommandLine},
    {"paths", twFuzzPaths},
};

double hangGuardMs = 60000;
int passed = 0;
int failed = 0;

// What runs now, for the handlers below.
const char* volatile currentTarget = "";
std::string currentFile;
volatile LONGLONG currentStart = 0;  // 0: between inputs
LARGE_INTEGER frequency;

double msSince(LONGLONG start) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - start) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

[[noreturn]] void failNow(const char* what) {
  std::printf("FAIL - fuzz replay %s: %s on %s\n", currentTarget, what, currentFile.c_str());
  std::printf("fuzz-replay: %d passed, %d failed\n", passed, failed + 1);
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 1);
  for (;;) {
  }
}

void onAbort(int) { failNow("property broken (see the line above)"); }

LONG WINAPI onCrash(EXCEPTION_POINTERS* info) {
  char what[64];
  std::snprintf(what, sizeof what, "crash (exception 0x%08lX)",
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
  failNow(what);
}

// Ends the run when an input is still going at the hang guard, far above any
// machine's time for one input: a hang would otherwise hold the whole layer
// until its outer time limit.
DWORD WINAPI watchdog(void*) {
  for (;;) {
    Sleep(50);
    const LONGLONG start = currentStart;
    if (start != 0 && msSince(start) > hangGuardMs) {
      char what[96];
      std::snprintf(what, sizeof what, "hang guard: still running after %g s", hangGuardMs / 1000);
      failNow(what);
    }
  }
}

std::string utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool readWhole(const std::wstring& path, std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[65536];
  DWORD got = 0;
  BOOL ok;
  while ((ok = ReadFile(f, buffer, sizeof buffer, &got, nullptr)) && got > 0) bytes.append(buffer, got);
  CloseHandle(f);
  return ok != FALSE;
}

struct Input {
  std::wstring path;
  std::string name;  // folder name and file name
};

std::vector<Input> listFolder(const std::wstring& folder) {
  std::vector<Input> out;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return out;
  const std::wstring shortFolder = folder.substr(folder.find_last_of(L"\\/", folder.size() - 2) + 1);
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    out.push_back({folder + L"\\" + found.cFileName, utf8(shortFolder + L"/" + found.cFileName)});
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return out;
}

struct Timing {
  double ms;
  std::string name;
};

void replay(const std::string& target, Entry entry, const std::vector<std::wstring>& folders) {
  currentTarget = target.c_str();
  std::vector<Timing> timings;
  int unreadable = 0;
  for (const std::wstring& folder : folders) {
    for (const Input& input : listFolder(folder)) {
      std::string bytes;
      if (!readWhole(input.path, bytes)) {
        ++unreadable;
        continue;
      }
      currentFile = input.name;
      LARGE_INTEGER start;
      QueryPerformanceCounter(&start);
      currentStart = start.QuadPart;
      entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      const double ms = msSince(start.QuadPart);
      currentStart = 0;
      timings.push_back({ms, input.name});
    }
  }
  std::sort(timings.begin(), timings.end(), [](const Timing& a, const Timing& b) { return a.ms > b.ms; });
  std::string slowest;
  for (std::size_t i = 0; i < timings.size() && i < 3; ++i) {
    char part[32];
    std::snprintf(part, sizeof part, "%s%.1f ms ", i ? ", " : "", timings[i].ms);
    slowest += part + timings[i].name;
  }
  const bool ok = !timings.empty() && unreadable == 0;
  ok ? ++passed : ++failed;
  std::printf("%s - fuzz replay %s: %zu inputs, slowest %s", ok ? "ok" : "FAIL", target.c_str(), timings.size(),
              slowest.c_str());
  if (unreadable) std::printf("; %d inputs unreadable", unreadable);
  if (timings.empty()) std::printf("; no inputs");
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  QueryPerformanceFrequency(&frequency);
  std::signal(SIGABRT, onAbort);
  SetUnhandledExceptionFilter(onCrash);

  std::map<std::string, std::vector<std::wstring>> folders;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--hang-guard-s" && i + 1 < argc) {
      hangGuardMs = 1000 * _wtof(argv[++i]);
      continue;
    }
    const std::size_t eq = arg.find(L'=');
    const std::string name = utf8(arg.substr(0, eq));
    if (eq == std::wstring::npos || targets.count(name) == 0) {
      std::printf("usage: fuzz_replay [--hang-guard-s N] <target>=<folder> ...\n");
      return 2;
    }
    folders[name].push_back(arg.substr(eq + 1));
  }
  HANDLE dog = CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr);
  for (const auto& [name, list] : folders) replay(name, targets.at(name), list);
  if (dog != nullptr) CloseHandle(dog);
  std::printf("fuzz-replay: %d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}
