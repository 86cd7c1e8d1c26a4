// The install layout: four paths from the user's two application-data folders.
#include "installer/installer.h"
#include "platform/install_names.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace installer {

const char layoutUnavailableError[] = "Windows app data folders are unavailable";

namespace {

// A folder given in the system's device form, \\?\C:\... or
// \\?\UNC\server\share\... (or with \\.\), into the plain form that names the
// same folder (C:\... or \\server\share\...): the form the key records and
// the uninstall accepts. False for a device path with no plain form (a volume
// by its name, say): no install is made that its uninstall would refuse.
bool plainForm(std::string& path) {
  if (path.size() < 4 || path[0] != '\\' || path[1] != '\\' || (path[2] != '?' && path[2] != '.') ||
      path[3] != '\\')
    return true;
  if (path.compare(4, 4, "UNC\\") == 0) {
    path.erase(2, 6);
    return true;
  }
  if (path.size() < 7 || path[5] != ':' || path[6] != '\\') return false;
  path.erase(0, 4);
  return true;
}

}  // namespace

plat::Error installPaths(InstallPaths& out) {
  out = InstallPaths{};
  std::string local, roaming;
  // Unset and empty are alike: neither names a folder.
  if (!plat::getEnv("LOCALAPPDATA", local) || local.empty() || !plat::getEnv("APPDATA", roaming) ||
      roaming.empty())
    return plat::Error{0, layoutUnavailableError};
  if (!plainForm(local) || !plainForm(roaming)) return plat::Error{0, layoutUnavailableError};
  out.folder = paths::join({local, names::folder});
  out.app = paths::join({out.folder, names::app});
  out.uninstaller = paths::join({out.folder, names::uninstaller});
  const auto& in = names::launcherFolders;
  out.launcher = paths::join({roaming, in[0], in[1], in[2], in[3], names::launcher});
  return {};
}

}  // namespace installer
