// tw_newcomer: the user's side of scripts/wine-install in the newcomer row
// (tests/newcomer/wine-install-test). Run by plain wine in the prefix and on
// the display the script uses, beside the script's own command; it answers
// the boxes of whatever program shows them, as the README tells a user to.
//
//   tw_newcomer install     the question: Yes; the success box: OK; then the
//                           simulator it opened is closed
//   tw_newcomer start       the simulator the Start-menu entry started is
//                           shown whole, then closed
//   tw_newcomer uninstall   the uninstall question: Yes; the last box must say
//                           "Tindlewick Testnet was removed.": OK
//
// Output as tw_e2e's: "ok - ..." / "FAIL - ..." lines; exit code 0 when
// every check passed. Waits are hang guards (minutes): a loaded machine
// makes them longer, never a failure.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

using namespace e2e;

constexpr DWORD kHangGuardMs = 5 * 60 * 1000;

bool waitBoxNamed(Box& b, const std::string& what) {
  if (waitBox(0, b, kHangGuardMs)) return true;
  check(false, what, "hang guard: no box within " + std::to_string(kHangGuardMs / 60000) + " minutes");
  return false;
}

// The simulator that something else started: shown with its controls, then
// closed with exit code 0.
void closeOpenedSimulator(const std::string& what) {
  HWND w = waitSim(0, kHangGuardMs);
  if (!check(w != nullptr, what + ": the simulator window opens",
             w ? "" : "hang guard: no window within " + std::to_string(kHangGuardMs / 60000) + " minutes"))
    return;
  check(children(w).size() == kControlCount, what + ": the window shows its " + std::to_string(kControlCount) + " controls");
  DWORD pid = 0, code = 1;
  GetWindowThreadProcessId(w, &pid);
  check(closeSim(w, adopt(pid), code) && code == 0, what + ": the simulator closes with exit code 0");
}

void install() {
  Box b;
  if (!waitBoxNamed(b, "install: the question")) return;
  if (!check(b.text == kInstallQuestion && b.hasYes, "install: the question, with Yes", visible(b.text))) return;
  answer(b, IDYES);
  if (!waitBoxNamed(b, "install: the success box")) return;
  if (!check(b.text == kInstallSuccess, "install: \"Tindlewick Testnet was installed for the current Windows user.\"",
             visible(b.text)))
    return;
  answer(b, IDOK);
  closeOpenedSimulator("install");
}

void uninstall() {
  Box b;
  if (!waitBoxNamed(b, "uninstall: the question")) return;
  if (!check(b.text == kUninstallQuestion && b.hasYes, "uninstall: the question, with Yes", visible(b.text))) return;
  answer(b, IDYES);
  if (!waitBoxNamed(b, "uninstall: the last box")) return;
  check(b.text == kUninstallDone, "uninstall: \"Tindlewick Testnet was removed.\"", visible(b.text));
  answer(b, IDOK);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  const std::wstring mode = argc == 2 ? argv[1] : L"";
  setGroup("newcomer");
  if (mode == L"install") install();
  else if (mode == L"start") closeOpenedSimulator("start");
  else if (mode == L"uninstall") uninstall();
  else {
    line("usage: tw_newcomer install | start | uninstall");
    return 2;
  }
  sweep();
  line("# tw_newcomer " + utf8(mode) + ": " + std::to_string(passedCount()) + " passed, " +
       std::to_string(failedCount()) + " failed");
  return failedCount() == 0 && passedCount() > 0 ? 0 : 1;
}
