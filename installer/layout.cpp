// The install layout: four paths from the user's two application-data folders.
#include "installer/installer.h"
#include "platform/install_names.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace installer {

const char layoutUnavailableError[] = "Windows app data folders are unavailable";

namespace {

// A folder given in the system's device form (\\?\C:\..., \\.\C:\..., either
// slash) is not what the uninstall accepts from the key: no install is made
// there, rather than one that its uninstall would refuse to remove.
bool isDevicePath(const std::string& path) {
  const auto separator = [&](std::size_t i) { return path[i] == '\\' || path[i] == '/'; };
  return path.size() > 3 && separator(0) && separator(1) && (path[2] == '?' || path[2] == '.') && separator(3);
}

}  // namespace

plat::Error installPaths(InstallPaths& out) {
  out = InstallPaths{};
  std::string local, roaming;
  // Unset and empty are alike: neither names a folder.
  if (!plat::getEnv("LOCALAPPDATA", local) || local.empty() || !plat::getEnv("APPDATA", roaming) ||
      roaming.empty() || isDevicePath(local) || isDevicePath(roaming))
    return plat::Error{0, layoutUnavailableError};
  out.folder = paths::join({local, names::folder});
  out.app = paths::join({out.folder, names::app});
  out.uninstaller = paths::join({out.folder, names::uninstaller});
  const auto& in = names::launcherFolders;
  out.launcher = paths::join({roaming, in[0], in[1], in[2], in[3], names::launcher});
  return {};
}

}  // namespace installer
