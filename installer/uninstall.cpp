// The uninstall sequence: removes what the install made, now rather than at a
// restart (which Windows grants only to administrators), and says what it
// could not remove.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "installer/installer.h"
#include "platform/bound_procs.h"
#include "platform/kept_files.h"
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

// How one part of the install goes. One pass over the list of parts removes
// each and checks what it left, so nothing is removed unchecked or checked
// but never removed.
enum class How {
  app,          // the simulator's file, first: while the simulator runs, the retry box
  file,         // a file of the install: deleted
  keptFiles,    // every kept state file directly in the folder: listed, then each deleted
  launcher,     // deleted only when it is a plain file
  key,          // the uninstall key with its values
  uninstaller,  // the install's Uninstall.exe, another program than this one: deleted, else marked
  self,         // this running program, the install's own uninstaller: moved away, else marked
  folder,       // removed only when empty and not a link, else marked
  refused,      // a value of the key that names nothing the install made: never touched
  // The key's folder value, refused: never touched, only looked at. The key
  // stays with it, so the list entry still leads to what stays, and the
  // install's files found in it are named.
  refusedFolder,
};

struct Part {
  std::string path;  // as the last box names it
  How how = How::refused;
};

// The install's parts in the order they go: eight at most.
struct Install {
  Part items[8];
  std::size_t count = 0;

  // Appends the part at folder\name (at folder itself without a name).
  void add(How how, const std::string& folder, const char* name = nullptr) {
    if (count < std::size(items)) items[count++] = Part{name != nullptr ? paths::join({folder, name}) : folder, how};
  }
};

// Whether the path's last name is name (given in lower case), letter case
// aside as Windows sets it aside for these plain ASCII names.
bool lastNameIs(const std::string& path, std::string_view name) {
  if (path.size() <= name.size() || path[path.size() - name.size() - 1] != '\\') return false;
  return text::equalsLowerAscii(std::string_view(path).substr(path.size() - name.size()), name);
}

// The running program is the install's own uninstaller only when it lies in
// the install folder itself, told by the folder's identity rather than its
// text (another letter case, a drive letter given to the folder, "..", a
// link name it too), and bears the uninstaller's name. Any other copy (the
// downloaded installer, a backup, a copy planted among a user's files) is
// not part of the install, and nothing of its own folder is touched.
bool isOwnUninstaller(const std::string& self, const std::string& folder) {
  if (!lastNameIs(self, "uninstall.exe")) return false;
  plat::FileIdentity own, installed;
  return plat::fileIdentity(paths::parent(self), own) == 0 && plat::fileIdentity(folder, installed) == 0 &&
         own == installed;
}

// "C:\..." or "\\server\share\...": a path that means the same from any
// current directory. Device paths (\\?\, \\.\) are nothing the install writes.
bool isFullPath(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\')
    return (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  const std::size_t serverEnd = path.find('\\', 2);
  return path.size() > 4 && path[0] == '\\' && path[1] == '\\' && serverEnd != std::string::npos &&
         serverEnd > 2 && serverEnd + 1 < path.size() && !(serverEnd == 3 && (path[2] == '?' || path[2] == '.'));
}

// The layout's path resolved against the current directory while it is
// still the one the uninstall was started in: a relative LOCALAPPDATA names
// the folder it named at the install. A path that cannot be resolved stays.
std::string absolute(const std::string& path) {
  std::string full;
  return plat::fullPath(path, full).empty() ? full : path;
}

// The key's value for an item when it has one, trusted only when it is a
// full path whose last name is the one the install gave that item (as the
// install writes it: backslashes, no trailing one); the layout's path
// otherwise (made absolute), "" when there is neither.
std::string itemPath(const std::string& value, const std::string* laidOut, const char* name, bool& trusted) {
  trusted = true;
  if (!value.empty()) {
    trusted = isFullPath(value) && lastNameIs(value, name);
    return value;
  }
  return laidOut != nullptr ? absolute(*laidOut) : std::string();
}

// The kept state files directly in folder, into files: never below it,
// never another name.
void keptFiles(const std::string& folder, std::vector<std::string>& files) {
  // A folder that cannot be listed keeps whatever it holds, and is named.
  if (plat::listFolder(folder, files) != 0) return;
  std::size_t kept = 0;
  for (const std::string& name : files)
    if (kept::isKeptStateName(name)) files[kept++] = paths::join({folder, name});
  files.erase(files.begin() + static_cast<std::ptrdiff_t>(kept), files.end());
}

void addLine(std::string& lines, const std::string& line) {
  if (!lines.empty()) lines += '\n';
  lines += line;
}

// Names the install's files that are in a folder the uninstall does not
// trust: it only looks whether each is there, as the value names it.
void nameInstallFilesIn(const std::string& folder, std::string& lines) {
  for (const char* name : {"Tindlewick.exe", "Uninstall.exe", "state.json", "state.json.tmp"}) {
    const std::string file = paths::join({folder, name});
    if (plat::pathExists(file)) addLine(lines, file);
  }
  std::vector<std::string> files;
  keptFiles(folder, files);
  for (const std::string& file : files) addLine(lines, file);
}

// What the install is, in the order it goes: the key's folder and launcher
// when the key names them (the environment then counts for nothing), the
// layout's otherwise. A refused folder value, and the install's files found
// in it, are named in left at once.
void installParts(const Registration& reg, const InstallPaths* layout, const std::string& self, Install& parts,
                  std::string& left) {
  bool folderTrusted = false, launcherTrusted = false;
  const std::string folder = itemPath(reg.folder, layout ? &layout->folder : nullptr, "tindlewick", folderTrusted);
  const std::string launcher =
      itemPath(reg.launcher, layout ? &layout->launcher : nullptr, "tindlewick.cmd", launcherTrusted);
  const bool ownFolder = !folder.empty() && folderTrusted;
  if (ownFolder) {
    parts.add(How::app, folder, "Tindlewick.exe");
    parts.add(How::file, folder, "state.json");
    // The simulator's atomic save writes state.json.tmp first; a crash may leave it.
    parts.add(How::file, folder, "state.json.tmp");
    parts.add(How::keptFiles, folder);
  } else if (!folder.empty()) {
    parts.add(How::refusedFolder, folder);
    addLine(left, folder);
    // Looked for while the start folder is still the current one, which a
    // relative value is relative to.
    nameInstallFilesIn(absolute(folder), left);
  }
  if (!launcher.empty()) parts.add(launcherTrusted ? How::launcher : How::refused, launcher);
  // Named in the last box by its root and path, as the registry editor shows it.
  parts.add(How::key, "HKEY_CURRENT_USER", uninstallKeyPath);
  if (ownFolder) {
    if (!self.empty() && isOwnUninstaller(self, folder))
      parts.add(How::self, self);
    else
      parts.add(How::uninstaller, folder, "Uninstall.exe");
    // Last: Windows removes a folder (now or marked for a restart) only once
    // it is empty, so the uninstaller has left it by then.
    parts.add(How::folder, folder);
  }
}

}  // namespace

void scheduleDelete(const std::string& path) {
  const auto existing = text::utf16Ptr(path);
  // A NULL new name with this flag means: delete at the next restart.
  win::api::MoveFileExW(existing.get(), nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT);
}

void uninstall(const std::string& ownPath) {
  Registration reg;
  const bool keyed = readRegistration(reg);
  InstallPaths layout;
  // A registered install takes from the layout only what its key lacks.
  const bool laidOut = installPaths(layout).empty();
  // Nothing says where an install would be.
  if (!keyed && !laidOut) return;
  if (messageBox(uninstallQuestionText, uninstallCaption, uninstallQuestionFlags) != win::IDYES)
    return;
  // Whatever stays is named in the last box, in the order of the parts.
  std::string left;
  bool keepKey = false;
  Install parts;
  installParts(reg, laidOut ? &layout : nullptr, ownPath, parts, left);
  leaveCurrentDir();

  for (std::size_t i = 0; i < parts.count; ++i) {
    const Part& part = parts.items[i];
    switch (part.how) {
      case How::app:
        // A running simulator keeps its file and writes its state again when
        // it closes: remove nothing until it is closed, or keep everything.
        for (;;) {
          const std::uint32_t code = plat::deleteFile(part.path);
          if (!inUse(code, part.path)) break;
          if (messageBox(uninstallRunningText, uninstallCaption, uninstallRunningFlags) != win::IDRETRY) return;
        }
        break;
      case How::file:
        (void)plat::deleteFile(part.path);
        break;
      case How::keptFiles: {
        // Listed only now: the simulator, closed a moment ago, may have kept
        // one more file as it closed.
        std::vector<std::string> files;
        keptFiles(part.path, files);
        for (const std::string& file : files)
          if (!gone(plat::deleteFile(file)) && plat::pathExists(file)) addLine(left, file);
        continue;  // each file found is checked here, the folder further on
      }
      case How::launcher:
        // A folder or a link at its path is nothing the install wrote.
        if (plat::pathKind(part.path) == plat::PathKind::file) (void)plat::deleteFile(part.path);
        break;
      case How::key:
        if (!keepKey) removeUninstallRegistration();
        break;
      case How::uninstaller:
        if (!gone(plat::deleteFile(part.path))) scheduleDelete(part.path);
        break;
      case How::self:
        if (!moveToTemp(part.path)) scheduleDelete(part.path);
        break;
      case How::folder:
        // Never recursive: a file of the user's own keeps the folder. A link
        // in its place (a junction to another drive, say) is not the folder:
        // removing it would only hide what is still at its target.
        if (plat::pathKind(part.path) != plat::PathKind::link && !gone(plat::removeDir(part.path)))
          scheduleDelete(part.path);
        break;
      case How::refused:
        break;
      case How::refusedFolder:
        keepKey = true;  // named with its files already
        continue;
    }
    const bool stays =
        part.how == How::key ? uninstallKeyExists() : part.how == How::refused || plat::pathExists(part.path);
    if (stays) addLine(left, part.path);
  }

  if (left.empty())
    messageBox(uninstallDoneText, uninstallCaption, uninstallDoneFlags);
  else
    messageBox(uninstallLeftText + left, uninstallCaption, uninstallLeftFlags);
}

}  // namespace installer
