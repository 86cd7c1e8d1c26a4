// The uninstall sequence: removes what the install made, now rather than at a
// restart (which Windows grants only to administrators), and says what it
// could not remove.
#include <cstdint>
#include <string>

#include "installer/installer.h"
#include "platform/bound_procs.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace installer {

namespace {

const char movedUninstallerPrefix[] = "Tindlewick-uninstall-";

// Removed now, or not there to begin with.
bool gone(std::uint32_t code) {
  return code == 0 || code == win::ERROR_FILE_NOT_FOUND || code == win::ERROR_PATH_NOT_FOUND;
}

// 16 lower-case hexadecimal digits, random; from the clock when the random
// source fails, the attempt added so that a retry never repeats a name.
std::string uniqueDigits(int attempt) {
  std::uint8_t bytes[8];
  if (!plat::randomBytes(bytes, sizeof bytes)) {
    auto v = static_cast<std::uint64_t>(plat::now().unixNanos) + static_cast<std::uint64_t>(attempt);
    for (int i = 7; i >= 0; --i) {
      bytes[i] = static_cast<std::uint8_t>(v & 0xFF);
      v >>= 8;
    }
  }
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

// Windows does not delete a running program's file, but lets it be renamed
// within its volume: the running uninstaller leaves the install folder for
// the user's temporary folder, which the system's clean-up empties. False
// when it could not move (no temporary folder, another volume, held open).
bool moveToTemp(const std::string& file) {
  std::string temp;
  if (!plat::tempDir(temp).empty()) return false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string target =
        paths::join({temp, movedUninstallerPrefix + uniqueDigits(attempt) + ".exe"});
    const std::uint32_t code = plat::movePath(file, target);
    if (code == 0) return true;
    if (code != win::ERROR_ALREADY_EXISTS && code != win::ERROR_FILE_EXISTS) return false;
  }
  return false;
}

// The layout resolved against the current directory while it is still the
// one the uninstaller was started in: a relative LOCALAPPDATA names the same
// folder it named at the install. A path that cannot be resolved stays as it is.
void makeAbsolute(InstallPaths& p) {
  for (std::string* path : {&p.folder, &p.launcher}) {
    std::string full;
    if (plat::fullPath(*path, full).empty()) *path = full;
  }
  p.app = paths::join({p.folder, "Tindlewick.exe"});
  p.uninstaller = paths::join({p.folder, "Uninstall.exe"});
}

// An installed uninstaller removes the install it lies in, whatever the
// environment says now (a script's, another account's, a moved profile's):
// its own file is Uninstall.exe, beside the simulator or its state. Anything
// else (the downloaded installer, say) keeps the layout.
void useOwnFolder(InstallPaths& p) {
  std::string self;
  if (!plat::exePath(self).empty()) return;
  const std::string folder = paths::parent(self);
  const std::string name = self.substr(self.find_last_of('\\') + 1);
  if (!text::equalFold(text::toUtf16(name), u"Uninstall.exe")) return;
  const std::string app = paths::join({folder, "Tindlewick.exe"});
  if (!plat::pathExists(app) && !plat::pathExists(paths::join({folder, "state.json"}))) return;
  p.folder = folder;
  p.app = app;
  p.uninstaller = self;
}

// Windows keeps a process's current directory from being removed, and a
// program started from a folder (Explorer does that) has that folder as its
// current directory: move to one that is never removed. Nothing to do when
// it fails: the install folder then stays and is named in the last box.
void leaveCurrentDir() {
  std::string system;
  if (plat::systemDir(system).empty()) (void)plat::setCurrentDir(system);
}

// Only a running simulator's file, or one held open, is worth waiting for:
// a folder, a protected file or anything else at its path stays whatever the
// user closes.
bool inUse(std::uint32_t code, const std::string& path) {
  if (code != win::ERROR_ACCESS_DENIED && code != win::ERROR_SHARING_VIOLATION) return false;
  if (plat::pathKind(path) != plat::PathKind::file) return false;
  if (code == win::ERROR_SHARING_VIOLATION) return true;
  // A running program's file and one whose rights forbid deleting are both
  // refused with access denied; only the running one refuses to be opened
  // for writing with a sharing violation.
  return plat::tryOpenForWriting(path) == win::ERROR_SHARING_VIOLATION;
}

}  // namespace

void scheduleDelete(const std::string& path) {
  const auto existing = text::utf16Ptr(path);
  // A NULL new name with this flag means: delete at the next restart.
  win::api::MoveFileExW(existing.get(), nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT);
}

void uninstall() {
  InstallPaths p;
  if (!installPaths(p).empty()) return;
  if (messageBox(uninstallQuestionText, uninstallCaption, uninstallQuestionFlags) != win::IDYES)
    return;
  makeAbsolute(p);
  useOwnFolder(p);
  leaveCurrentDir();
  // A running simulator keeps its file and writes its state again when it
  // closes: remove nothing until it is closed, or keep everything.
  for (;;) {
    const std::uint32_t code = plat::deleteFile(p.app);
    if (!inUse(code, p.app)) break;
    if (messageBox(uninstallRunningText, uninstallCaption, uninstallRunningFlags) != win::IDRETRY)
      return;
  }
  const std::string state = paths::join({p.folder, "state.json"});
  // The simulator's atomic save writes state.json.tmp first; a crash may leave it.
  const std::string stateTmp = paths::join({p.folder, "state.json.tmp"});
  // Where the simulator keeps a state file it could not read rather than
  // overwrite it.
  const std::string stateBad = paths::join({p.folder, "state.json.bad"});
  // Whatever stays is found and named in the last box.
  (void)plat::deleteFile(state);
  (void)plat::deleteFile(stateTmp);
  (void)plat::deleteFile(stateBad);
  (void)plat::deleteFile(p.launcher);
  removeUninstallRegistration();
  // Marked before its folder: Windows removes a marked folder at the restart
  // only once it is empty.
  if (!gone(plat::deleteFile(p.uninstaller)) && !moveToTemp(p.uninstaller))
    scheduleDelete(p.uninstaller);
  // Never recursive: a file of the user's own keeps the folder. A link in
  // its place (a junction to another drive, say) is not the folder:
  // removing it would only hide what is still at its target.
  if (plat::pathKind(p.folder) != plat::PathKind::link && !gone(plat::removeDir(p.folder)))
    scheduleDelete(p.folder);

  std::string left;
  const std::string* const removed[] = {&p.app,      &state,          &stateTmp, &stateBad,
                                        &p.launcher, &p.uninstaller, &p.folder};
  for (const std::string* item : removed) {
    if (!plat::pathExists(*item)) continue;
    if (!left.empty()) left += '\n';
    left += *item;
  }
  if (left.empty())
    messageBox(uninstallDoneText, uninstallCaption, uninstallDoneFlags);
  else
    messageBox(uninstallLeftText + left, uninstallCaption, uninstallLeftFlags);
}

}  // namespace installer
