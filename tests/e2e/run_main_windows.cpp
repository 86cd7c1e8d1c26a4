// tw_run: the main job without a user (scripts/run with no DISPLAY). Installs
// with the built installer, answers every box as a consenting user would,
// opens and closes the simulator, and asks for a picture of each step.
//
//   tw_run --bin <folder> --screens <folder>
//
// A program of its own, apart from tw_e2e, so that the main job builds only
// this and the installer. Output as tw_e2e's: "ok - ..." / "FAIL - ..." lines.
#include "tests/e2e/scenarios_windows.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring a = argv[i];
    if (a == L"--bin") e2e::ctx.bin = argv[i + 1];
    else if (a == L"--screens") e2e::setScreenshotFolder(argv[i + 1]);
  }
  if (e2e::ctx.bin.empty()) {
    e2e::line("usage: tw_run --bin <folder> --screens <folder>");
    return 2;
  }
  e2e::ctx.setupExe = e2e::joinPath(e2e::ctx.bin, L"TindlewickSetup.exe");
  e2e::ctx.appExe = e2e::joinPath(e2e::ctx.bin, L"Tindlewick.exe");
  return e2e::answerInstall();
}
