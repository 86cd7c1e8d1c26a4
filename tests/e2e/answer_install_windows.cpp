// The main job without a user (scripts/run with no DISPLAY): install, open
// and close the simulator, with a picture of every step.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

namespace e2e {

int answerInstall() {
  // The main job without a user: the prefix's own profile, the built
  // installer, every box answered as a consenting user would.
  setGroup("run");
  Proc setup;
  Box b;
  DWORD code = 0;
  Env env;
  wchar_t buf[MAX_PATH];
  for (const wchar_t* name : {L"LOCALAPPDATA", L"APPDATA"}) {
    DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) env.set.push_back({name, std::wstring(buf, n)});
  }
  if (!check(start(ctx.setupExe, L"", env, setup), "the installer starts")) return 1;
  if (check(waitBox(setup.pid, b), "the install question appears")) {
    checkEq(b.text, kInstallQuestion, "install question");
    screenshot("install-question", b.hwnd);
    answer(b, IDYES);
  }
  if (check(waitBox(setup.pid, b), "the success box appears")) {
    checkEq(b.text, kInstallSuccess, "success box");
    screenshot("install-success", b.hwnd);
    answer(b, IDOK);
  }
  HWND sim = waitSim(0);
  if (check(sim != nullptr, "the simulator opens")) {
    screenshot("simulator", sim);
    auto kids = children(sim);
    if (kids.size() == kControlCount) {
      press(sim, kFaucet);
      screenshot("simulator-after-faucet", sim);
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(sim, &pid);
    check(closeSim(sim, adopt(pid), code) && code == 0, "the simulator closes with exit code 0");
  }
  check(waitExit(setup, kWaitMs, code) && code == 0, "the installer exits with 0");
  sweep();
  line("# driver: " + std::to_string(passedCount()) + " passed, " + std::to_string(failedCount()) + " failed");
  return failedCount() == 0 ? 0 : 1;
}

}  // namespace e2e
