// The uninstall sequence: removes what the install made, now rather than at a
// restart (which Windows grants only to administrators), and says what it
// could not remove.
#include <cstdint>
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


// How one part of the install goes; the delete pass and the last box both
// walk the list of parts, so nothing is removed unchecked or checked but
// never removed.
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
};

struct Part {
  std::string path;  // as the last box names it
  How how;
};

const std::string& keyName() {
  static const std::string name = std::string("HKEY_CURRENT_USER\\") + uninstallKeyPath;
  return name;
}

// "C:\..." or "\\server\share...": a path that means the same from any
// current directory. Device paths (\\?\, \\.\) are nothing the install writes.
bool isFullPath(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\')
    return (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  if (path.size() < 5 || path.compare(0, 2, "\\\\") != 0) return false;
  const std::size_t serverEnd = path.find('\\', 2);
  if (serverEnd == std::string::npos || serverEnd + 1 >= path.size()) return false;
  const std::string server = path.substr(2, serverEnd - 2);
  return server != "?" && server != ".";
}

std::string lastName(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// A value of the key, cleaned, when it is a full path whose last name is the
// one the install gave that item; "" otherwise.
std::string trustedValue(const std::string& value, const char16_t* name) {
  const std::string cleaned = paths::clean(value);
  if (!isFullPath(cleaned) || !text::equalFold(text::toUtf16(lastName(cleaned)), name)) return "";
  return cleaned;
}

// The layout's path resolved against the current directory while it is
// still the one the uninstall was started in: a relative LOCALAPPDATA names
// the folder it named at the install. A path that cannot be resolved stays.
std::string absolute(const std::string& path) {
  std::string full;
  return plat::fullPath(path, full).empty() ? full : path;
}

// The running program is the install's own uninstaller only when it lies in
// the install folder itself, told by the folder's identity rather than its
// text (another letter case, a drive letter given to the folder, "..", a
// link name it too), and bears the uninstaller's name. Any other copy (the
// downloaded installer, a backup, a copy planted among a user's files) is
// not part of the install, and nothing of its own folder is touched.
bool isOwnUninstaller(const std::string& self, const std::string& folder) {
  if (!text::equalFold(text::toUtf16(lastName(self)), u"Uninstall.exe")) return false;
  plat::FileIdentity own, installed;
  return plat::fileIdentity(paths::parent(self), own) == 0 && plat::fileIdentity(folder, installed) == 0 &&
         own == installed;
}

// What the install is, in the order it goes: the key's folder and launcher
// when the key names them (the environment then counts for nothing), the
// layout's otherwise.
std::vector<Part> installParts(bool keyed, const Registration& reg, const InstallPaths* layout) {
  std::vector<Part> parts;
  std::string folder, launcher;
  bool folderTrusted = true, launcherTrusted = true;
  if (keyed && !reg.folder.empty()) {
    folder = trustedValue(reg.folder, u"Tindlewick");
    folderTrusted = !folder.empty();
    if (!folderTrusted) folder = reg.folder;
  } else if (layout != nullptr) {
    folder = absolute(layout->folder);
  }
  if (keyed && !reg.launcher.empty()) {
    launcher = trustedValue(reg.launcher, u"Tindlewick.cmd");
    launcherTrusted = !launcher.empty();
    if (!launcherTrusted) launcher = reg.launcher;
  } else if (layout != nullptr) {
    launcher = absolute(layout->launcher);
  }

  const bool ownFolder = !folder.empty() && folderTrusted;
  if (ownFolder) {
    parts.push_back({paths::join({folder, "Tindlewick.exe"}), How::app});
    parts.push_back({paths::join({folder, kept::stateFileName}), How::file});
    // The simulator's atomic save writes state.json.tmp first; a crash may leave it.
    parts.push_back({paths::join({folder, std::string(kept::stateFileName) + ".tmp"}), How::file});
    parts.push_back({folder, How::keptFiles});
  } else if (!folder.empty()) {
    parts.push_back({folder, How::refused});
  }
  if (!launcher.empty()) parts.push_back({launcher, launcherTrusted ? How::launcher : How::refused});
  parts.push_back({keyName(), How::key});
  if (ownFolder) {
    std::string self;
    if (plat::exePath(self).empty() && isOwnUninstaller(self, folder))
      parts.push_back({self, How::self});
    else
      parts.push_back({paths::join({folder, "Uninstall.exe"}), How::uninstaller});
    // Last: Windows removes a folder (now or marked for a restart) only once
    // it is empty, so the uninstaller has left it by then.
    parts.push_back({folder, How::folder});
  }
  return parts;
}

// The kept state files directly in folder (never below it, never another
// name), as parts of their own.
std::vector<Part> keptFiles(const std::string& folder) {
  std::vector<Part> found;
  std::vector<std::string> names;
  // A folder that cannot be listed keeps whatever it holds, and is named.
  if (plat::listFolder(folder, names) != 0) return found;
  for (const std::string& name : names)
    if (kept::isKeptStateName(name)) found.push_back({paths::join({folder, name}), How::file});
  return found;
}

bool isLeft(const Part& part) {
  switch (part.how) {
    case How::keptFiles:
      return false;  // each kept file found is a part of its own
    case How::key:
      return uninstallKeyExists();
    case How::refused:
      return true;
    default:
      return plat::pathExists(part.path);
  }
}

}  // namespace

void scheduleDelete(const std::string& path) {
  const auto existing = text::utf16Ptr(path);
  // A NULL new name with this flag means: delete at the next restart.
  win::api::MoveFileExW(existing.get(), nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT);
}

void uninstall() {
  Registration reg;
  const bool keyed = readRegistration(reg);
  InstallPaths layout;
  // A registered install needs the environment only for what its key lacks.
  const bool needLayout = !keyed || reg.folder.empty() || reg.launcher.empty();
  const bool laidOut = needLayout && installPaths(layout).empty();
  // Nothing says where an install would be.
  if (!keyed && !laidOut) return;
  if (messageBox(uninstallQuestionText, uninstallCaption, uninstallQuestionFlags) != win::IDYES)
    return;
  std::vector<Part> parts = installParts(keyed, reg, laidOut ? &layout : nullptr);
  leaveCurrentDir();

  // Whatever stays is found and named in the last box.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part part = parts[i];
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
        const std::vector<Part> found = keptFiles(part.path);
        parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(i) + 1, found.begin(), found.end());
        break;
      }
      case How::launcher:
        // A folder or a link at its path is nothing the install wrote.
        if (plat::pathKind(part.path) == plat::PathKind::file) (void)plat::deleteFile(part.path);
        break;
      case How::key:
        removeUninstallRegistration();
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
    }
  }

  std::string left;
  for (const Part& part : parts) {
    if (!isLeft(part)) continue;
    if (!left.empty()) left += '\n';
    left += part.path;
  }
  if (left.empty())
    messageBox(uninstallDoneText, uninstallCaption, uninstallDoneFlags);
  else
    messageBox(uninstallLeftText + left, uninstallCaption, uninstallLeftFlags);
}

}  // namespace installer
