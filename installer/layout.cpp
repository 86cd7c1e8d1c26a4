// The install layout: four paths from the user's two application-data folders.
#include "installer/installer.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace installer {

const char layoutUnavailableError[] = "Windows app data folders are unavailable";

std::string installPaths(InstallPaths& out) {
  out = InstallPaths{};
  std::string local, roaming;
  // Unset and empty are alike: neither names a folder.
  if (!plat::getEnv("LOCALAPPDATA", local) || local.empty() || !plat::getEnv("APPDATA", roaming) ||
      roaming.empty())
    return layoutUnavailableError;
  out.folder = paths::join({local, "Tindlewick"});
  out.app = paths::join({out.folder, "Tindlewick.exe"});
  out.uninstaller = paths::join({out.folder, "Uninstall.exe"});
  out.launcher =
      paths::join({roaming, "Microsoft", "Windows", "Start Menu", "Programs", "Tindlewick.cmd"});
  return "";
}

}  // namespace installer
