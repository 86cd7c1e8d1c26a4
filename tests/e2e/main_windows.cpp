// tw_e2e: drives the built installer and simulator under Wine (or Windows)
// the way a user would, and checks what they show and leave behind.
//
//   tw_e2e --bin <folder> --scratch <folder> [--screens <folder>] [scenario...]
//
// Scenarios run in the order given (all when none is named). Output: one
// "ok - ..." or "FAIL - ..." line per check, "NOTE - ..." for what cannot be
// shown here, and a "# driver: N passed, M failed" comment. Exit code 0 only when nothing
// failed.
#include "tests/e2e/scenarios_windows.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

struct Scenario {
  const char* name;
  void (*run)();
};

const Scenario kScenarios[] = {
    {"binaries", e2e::scenarioBinaries},   {"install", e2e::scenarioInstall},
    {"reinstall", e2e::scenarioReinstall}, {"arguments", e2e::scenarioArguments},
    {"window", e2e::scenarioWindow},       {"fonts", e2e::scenarioFonts},
    {"names", e2e::scenarioNames},
    {"operations", e2e::scenarioOperations}, {"keyboard", e2e::scenarioKeyboard},
    {"state", e2e::scenarioStateFile},     {"crash", e2e::scenarioCrash},
    {"hostile", e2e::scenarioHostile},     {"launcher", e2e::scenarioLauncher},
    {"uninstall", e2e::scenarioUninstall}, {"readme", e2e::scenarioReadme},
};

int usage() {
  e2e::line("usage: tw_e2e --bin <folder> [--scratch <folder>] [--screens <folder>] [scenario...]");
  std::string names;
  for (const auto& s : kScenarios) names += std::string(" ") + s.name;
  e2e::line("scenarios:" + names);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Plain LF lines, written at once: the shell reads them while we wait.
  _setmode(_fileno(stdout), _O_BINARY);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // A crash of ours must not leave a modal error box waiting for nobody.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

  std::vector<std::string> chosen;
  e2e::ctx.scratch = L"C:\\tw-e2e";
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a == L"--bin" && i + 1 < argc) e2e::ctx.bin = argv[++i];
    else if (a == L"--scratch" && i + 1 < argc) e2e::ctx.scratch = argv[++i];
    else if (a == L"--screens" && i + 1 < argc) e2e::setScreenshotFolder(argv[++i]);
    else if (!a.empty() && a[0] == L'-') return usage();
    else chosen.push_back(e2e::utf8(a));
  }
  if (e2e::ctx.bin.empty()) return usage();
  e2e::ctx.setupExe = e2e::joinPath(e2e::ctx.bin, L"TindlewickSetup.exe");
  e2e::ctx.appExe = e2e::joinPath(e2e::ctx.bin, L"Tindlewick.exe");
  // The driver's helpers are built beside it, not among the product's files.
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring here = e2e::parentOf(std::wstring(self, n < MAX_PATH ? n : 0));
  e2e::ctx.plantDll = e2e::joinPath(here, L"tw_plant.dll");
  e2e::ctx.probeExe = e2e::joinPath(here, L"tw_probe_load.exe");

  for (const auto& c : chosen) {
    bool known = false;
    for (const auto& s : kScenarios) known = known || c == s.name;
    if (!known) return usage();
  }
  e2e::makeDirs(e2e::ctx.scratch);
  for (const auto& s : kScenarios) {
    bool wanted = chosen.empty();
    for (const auto& c : chosen) wanted = wanted || c == s.name;
    if (!wanted) continue;
    e2e::setGroup(s.name);
    e2e::line("# " + std::string(s.name));
    e2e::sweep();
    s.run();
    e2e::sweep();
  }
  e2e::setGroup("");
  // scripts/e2e prints the run's final summary line from the ok/FAIL lines.
  e2e::line("# driver: " + std::to_string(e2e::passedCount()) + " passed, " + std::to_string(e2e::failedCount()) + " failed");
  return e2e::failedCount() == 0 && e2e::passedCount() > 0 ? 0 : 1;
}
