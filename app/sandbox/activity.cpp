// The activity log: time-stamped lines, newest first.
#include <cstdio>

#include "app/sandbox/view.h"
#include "app/sandbox/wallet.h"
#include "platform/platform.h"

namespace {
constexpr std::size_t maxActivityLines = 40;
}

void addActivity(const std::string& message) {
  const plat::CivilTime t = plat::now().local;
  char stamp[32];
  // Three int fields always fit in 32 bytes: the count is not needed.
  (void)std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  if (!state.Activity) state.Activity.emplace();
  std::vector<std::string>& log = *state.Activity;
  log.insert(log.begin(), std::string(stamp) + "  " + message);
  if (log.size() > maxActivityLines) log.resize(maxActivityLines);
  saveState();
  updateActivity();
}
