// The install sequence: files, launcher, uninstall entry, success box, start.
#include "installer/installer.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace installer {

namespace {
// Permission bits as the file operations take them; on Windows they only keep
// the new files writable (not read-only).
constexpr unsigned folderMode = 0755;
constexpr unsigned executableMode = 0755;
constexpr unsigned scriptMode = 0644;
}  // namespace

std::string install(const plat::SelfFile& self) {
  InstallPaths p;
  std::string err = installPaths(p);
  if (!err.empty()) return err;
  err = plat::makeDirs(p.folder, folderMode);
  if (!err.empty()) return err;
  err = plat::writeFile(p.app,
                        std::string_view(reinterpret_cast<const char*>(appImage), appImageSize),
                        executableMode);
  if (!err.empty()) return err;
  err = copySelf(self, p.uninstaller);
  if (!err.empty()) return err;
  // A missing Start-menu entry does not stop the install, and is not reported.
  (void)createLauncher(p.launcher, p.app);
  registerUninstall(p.folder, p.uninstaller);
  messageBox(installSuccessText, setupCaption, installSuccessFlags);
  // Only now: the simulator must not open behind the success box.
  return plat::startProcess(p.app, p.folder);
}

std::string copySelf(const plat::SelfFile& self, const std::string& target) {
  // Never the path again: by now another file may lie there.
  if (!self.error.empty()) return self.error;
  std::string bytes;
  std::string err = plat::readSelf(self, bytes);
  if (!err.empty()) return err;
  return plat::writeFile(target, bytes, executableMode);
}

std::string launcherScript(const std::string& app) {
  // cmd expands %NAME% inside a script even between quotes; %% is one %.
  std::string path;
  for (const char c : app) {
    path += c;
    if (c == '%') path += '%';
  }
  // Delayed expansion, which a user can switch on for every cmd, would eat
  // each ! of the path; a path without one keeps the plain two lines.
  std::string start = "start \"\" \"";
  if (app.find('!') != std::string::npos) start.insert(0, "setlocal DisableDelayedExpansion\r\n");
  std::string oem;
  if (plat::toOemCodePage(path, oem)) return "@echo off\r\n" + start + oem + "\"\r\n";
  // cmd decodes each line with the console's code page as it reaches it, so
  // after chcp the next line is read as UTF-8. chcp by its full path: a bare
  // name would be looked for in the current directory first.
  return "@echo off\r\n\"%SystemRoot%\\System32\\chcp.com\" 65001 >nul\r\n" + start + path + "\"\r\n";
}

plat::Error createLauncher(const std::string& launcher, const std::string& app) {
  std::string err = plat::makeDirs(paths::parent(launcher), folderMode);
  if (!err.empty()) return err;
  return plat::writeFile(launcher, launcherScript(app), scriptMode);
}

}  // namespace installer
