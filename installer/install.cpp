// The install sequence: files, launcher, uninstall entry, success box, start.
#include "installer/installer.h"
#include "platform/bound_procs.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace installer {

namespace {
// Permission bits as the file operations take them; on Windows they only keep
// the new files writable (not read-only).
constexpr unsigned folderMode = 0755;
constexpr unsigned executableMode = 0755;
constexpr unsigned scriptMode = 0644;
// The system's SHA-256 provider, always open; no handle to make or close.
constexpr win::Handle BCRYPT_SHA256_ALG_HANDLE = 0x41;
constexpr std::size_t sha256Size = 32;
}  // namespace

const char damagedInstallerMessage[] = "The file is damaged; download the installer again.";

plat::Error checkImage(std::string_view image, const unsigned char (&expected)[sha256Size],
                       const std::string& installerPath) {
  std::uint8_t digest[sha256Size] = {};
  const std::int32_t status =
      win::api::BCryptHash(BCRYPT_SHA256_ALG_HANDLE, nullptr, 0, reinterpret_cast<const std::uint8_t*>(image.data()),
                           static_cast<std::uint32_t>(image.size()), digest, sha256Size);
  bool same = status == 0;
  for (std::size_t i = 0; i < sha256Size; ++i) same = same && digest[i] == expected[i];
  if (same) return {};
  return plat::Error{0, "verify " + installerPath + ": " + damagedInstallerMessage};
}

plat::Error install(const plat::SelfFile& self) {
  const std::string_view image(reinterpret_cast<const char*>(appImage), appImageSize);
  // Windows loads a program without looking at its bytes: a damaged download
  // is noticed here, before anything is written from it.
  if (auto err = checkImage(image, appImageSha256, self.path)) return err;
  // So is an own file that is not the running program (a forged copy swapped
  // in before it started) or cannot be held: the uninstaller would be copied
  // from it, so nothing is made.
  if (self.error) return self.error;
  InstallPaths p;
  if (auto err = installPaths(p)) return err;
  if (auto err = plat::makeDirs(p.folder, folderMode)) return err;
  if (auto err = plat::writeFile(p.app, image, executableMode)) return err;
  if (auto err = copySelf(self, p.uninstaller)) return err;
  // A missing Start-menu entry does not stop the install, and is not reported.
  (void)createLauncher(p.launcher, p.app);
  registerUninstall(p.folder, p.uninstaller, p.launcher);
  messageBox(installSuccessText, setupCaption, installSuccessFlags);
  // Only now: the simulator must not open behind the success box.
  return plat::startProcess(p.app, p.folder);
}

plat::Error copySelf(const plat::SelfFile& self, const std::string& target) {
  // Never the path again: by now another file may lie there.
  if (self.error) return self.error;
  std::string bytes;
  if (auto err = plat::readSelf(self, bytes)) return err;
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
  if (auto err = plat::makeDirs(paths::parent(launcher), folderMode)) return err;
  return plat::writeFile(launcher, launcherScript(app), scriptMode);
}

}  // namespace installer
