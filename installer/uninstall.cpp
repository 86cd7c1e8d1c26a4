// The uninstall sequence: removes what the install made, now rather than at a
// restart (which Windows grants only to administrators), and says what it
// could not remove.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "installer/installer.h"
#include "platform/bound_procs.h"
#include "platform/install_names.h"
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

// Appends 16 lower-case hexadecimal digits, random; from the clock when the
// random source fails, the attempt added so that a retry never repeats a name.
void appendUniqueDigits(std::string& out, int attempt) {
  std::uint8_t bytes[8];
  if (!plat::ok(plat::randomBytes(bytes, sizeof bytes))) {
    auto v = static_cast<std::uint64_t>(plat::nowNanos()) + static_cast<std::uint64_t>(attempt);
    for (int i = 7; i >= 0; --i) {
      bytes[i] = static_cast<std::uint8_t>(v & 0xFF);
      v >>= 8;
    }
  }
  text::appendHex(out, bytes, sizeof bytes);
}

// Windows does not delete a running program's file, but lets it be renamed
// within its volume: the running uninstaller leaves the install folder for
// the user's temporary folder, which the system's clean-up empties. 0 when
// it moved; else the move's code (ERROR_PATH_NOT_FOUND without a temporary
// folder): another volume, held open, or refused by the check.
std::uint32_t moveToTemp(const std::string& file) {
  std::string temp;
  if (!plat::ok(plat::tempDir(temp))) return win::ERROR_PATH_NOT_FOUND;
  std::uint32_t code = win::ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 4 && (code == win::ERROR_ALREADY_EXISTS || code == win::ERROR_FILE_EXISTS);
       ++attempt) {
    // Joining changes no name but "." and "..": the digits and the
    // extension may follow the joined prefix.
    std::string target = paths::join({temp, movedUninstallerPrefix});
    appendUniqueDigits(target, attempt);
    target += ".exe";
    code = plat::movePath(file, target).code;
  }
  return code;
}

// Whether name is one moveToTemp gives: the prefix, 16 lower-case
// hexadecimal digits, ".exe", exactly as it writes them.
bool isMovedUninstallerName(const std::string& name) {
  constexpr std::size_t digitsAt = sizeof movedUninstallerPrefix - 1, extensionAt = digitsAt + 16;
  if (name.size() != extensionAt + 4) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (i < digitsAt ? c != movedUninstallerPrefix[i] : i < extensionAt ? !hex : c != ".exe"[i - extensionAt])
      return false;
  }
  return true;
}

// The copies earlier uninstalls moved to the temporary folder wait there for
// the system's clean-up, which may never come: each uninstall removes those
// that no longer run. The checked delete refuses a running program's file,
// so a copy still running (this one among them) stays.
void removeMovedUninstallers() {
  std::string temp;  // ends in a backslash, which the listing goes without
  std::vector<std::string> names;
  if (!plat::ok(plat::tempDir(temp)) || !plat::ok(plat::listFolder(paths::clean(temp), names))) return;
  for (const std::string& name : names)
    if (isMovedUninstallerName(name)) (void)plat::deleteFile(temp + name);
}

// Windows keeps a process's current directory from being removed, and a
// program started from a folder (Explorer does that) has that folder as its
// current directory: move to one that is never removed. Nothing to do when
// it fails: the install folder then stays and is named in the last box.
void leaveCurrentDir() {
  std::string system;
  if (plat::ok(plat::systemDir(system))) (void)plat::setCurrentDir(system);
}

// Asks Windows to delete path at the next restart; the result is ignored
// (Windows refuses it to users without administrator rights).
void scheduleDelete(const std::string& path) {
  const auto existing = text::utf16Ptr(path);
  // A NULL new name with this flag means: delete at the next restart.
  win::api::MoveFileExW(existing.get(), nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT);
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
  return plat::tryOpenForWriting(path).code == win::ERROR_SHARING_VIOLATION;
}

// The parts of an install, in no particular order: each is removed its own
// way and named its own way when it stays (remove and nameWhatStays, below).
enum class Kind {
  app,          // the simulator's file: while the simulator runs, the retry box
  file,         // a file of the install: deleted
  keptFiles,    // every kept state file and left temporary file in the folder: listed, then each deleted
  launcher,     // deleted only when it is a plain file
  key,          // the uninstall key with its values
  uninstaller,  // the install's Uninstall.exe, another program than this one: deleted, else marked
  self,         // this running program, the install's own uninstaller: moved away, else marked
  folder,       // removed only when empty and not a link, else marked
  refused,      // a value of the key that names nothing the install made: never touched
  keptKey,      // the uninstall key while its folder value is refused or a file stays: kept, so still named
  foundFile,    // a file of the install in a refused folder: never touched, named when there
  foundKept,    // the kept state files in a refused folder: never touched, each named
};

struct Part {
  Kind kind = Kind::refused;
  std::string path;  // as the last box names it
};

// The install's parts in the order they go. installParts has no loop and
// eleven calls of add, so eleven places always hold every part it adds; a
// twelfth call would end the process rather than drop a part.
struct Install {
  Part parts[11];
  std::size_t count = 0;
  void add(Kind kind, std::string path) {
    if (count == std::size(parts)) std::abort();
    Part& part = parts[count++];
    part.kind = kind;
    part.path = std::move(path);
  }
  // The part at folder\name.
  void add(Kind kind, const std::string& folder, std::string_view name) { add(kind, paths::join({folder, name})); }
};

// Whether the path's last name is name, letter case aside as Windows sets it
// aside for these plain ASCII names.
bool lastNameIs(const std::string& path, std::string_view name) {
  if (path.size() <= name.size() || path[path.size() - name.size() - 1] != '\\') return false;
  return text::equalsAsciiCase(std::string_view(path).substr(path.size() - name.size()), name);
}

// The running program is the install's own uninstaller only when it lies in
// the install folder itself, told by the folder's identity rather than its
// text (another letter case, a drive letter given to the folder, "..", a
// link name it too), and bears the uninstaller's name. Any other copy (the
// downloaded installer, a backup, a copy planted among a user's files) is
// not part of the install, and nothing of its own folder is touched.
bool isOwnUninstaller(const std::string& self, const std::string& folder) {
  if (!lastNameIs(self, names::uninstaller)) return false;
  plat::FileIdentity own, installed;
  return plat::ok(plat::fileIdentity(paths::parent(self), own)) && plat::ok(plat::fileIdentity(folder, installed)) &&
         own == installed;
}

// "C:\..." or "\\server\share\...": a path that means the same from any
// current directory. Device paths (\\?\, \\.\) are nothing the install writes.
bool isFullPath(const std::string& path) {
  if (paths::hasDrive(path)) return path.size() >= 3 && path[2] == '\\';
  const std::size_t serverEnd = path.find('\\', 2);
  return path.size() > 4 && path[0] == '\\' && path[1] == '\\' && serverEnd != std::string::npos &&
         serverEnd > 2 && serverEnd + 1 < path.size() && !(serverEnd == 3 && (path[2] == '?' || path[2] == '.'));
}

// The layout's path resolved against the current directory while it is
// still the one the uninstall was started in: a relative LOCALAPPDATA names
// the folder it named at the install. A path that cannot be resolved stays.
std::string absolute(const std::string& path) {
  std::string full;
  return plat::ok(plat::fullPath(path, full)) ? full : path;
}

// Where one item of the install is, and whether it may be touched.
struct Item {
  std::string path;  // "" when neither the key nor the layout names it
  bool trusted = true;
};

// The key's value for an item when it has one, trusted only when it is a
// full path whose last name is the one the install gave that item (as the
// install writes it: backslashes, no trailing one); the layout's path
// otherwise (laidOut, "" without a layout), made absolute.
Item itemPath(const std::string& value, const std::string& laidOut, std::string_view name) {
  if (!value.empty()) return Item{value, isFullPath(value) && lastNameIs(value, name)};
  return Item{laidOut.empty() ? std::string() : absolute(laidOut), true};
}

// The kept state files and the temporary files of the install's writes
// directly in folder, into files: never below it, never another name.
void keptFiles(const std::string& folder, std::vector<std::string>& files) {
  std::vector<std::string> names;
  // A folder that cannot be listed keeps whatever it holds, and is named.
  if (!plat::ok(plat::listFolder(folder, names))) return;
  for (const std::string& name : names)
    if (kept::isLeftName(name)) files.push_back(paths::join({folder, name}));
}

void addLine(std::string& lines, const std::string& line) {
  if (!lines.empty()) lines += '\n';
  lines += line;
}

// ---- how each kind of part goes -------------------------------------------------
// Removing a part either goes on to the next one or ends the uninstall
// there, with nothing more removed and no last box. A file of the install
// that stays (neither gone nor refused by the check as not the install's)
// keeps the key, so the list entry still leads to it.
enum class Next { goOn, stays, stop };

// Whether a file of the install stays after its removal, for the key: one
// the check refused as another's (a link, a hard link) does not count, nor
// does a folder or a link in its place; a file still there, or a path that
// cannot be looked at (a share the system cannot reach: its delete answers
// "not found"), does.
Next afterRemoval(std::uint32_t code, const std::string& path) {
  if (code == win::ERROR_REPARSE_POINT_ENCOUNTERED) return Next::goOn;
  const plat::PathKind kind = plat::pathKind(path);
  return kind == plat::PathKind::file || kind == plat::PathKind::unknown ? Next::stays : Next::goOn;
}

// A running simulator keeps its file and writes its state again when it
// closes: remove nothing until it is closed, or keep everything.
Next removeApp(const std::string& path) {
  for (;;) {
    const plat::Error err = plat::deleteFile(path);
    if (!inUse(err.code, path)) return afterRemoval(err.code, path);
    if (messageBox(uninstallRunningText, uninstallCaption, uninstallRunningFlags) != win::IDRETRY) return Next::stop;
  }
}

Next removeFile(const std::string& path) { return afterRemoval(plat::deleteFile(path).code, path); }

// Listed only now: the simulator, closed a moment ago, may have kept one
// more file as it closed.
Next removeKeptFiles(const std::string& folder) {
  std::vector<std::string> files;
  keptFiles(folder, files);
  for (const std::string& file : files) (void)plat::deleteFile(file);
  return Next::goOn;
}

// A folder or a link at its path is nothing the install wrote.
Next removeLauncher(const std::string& path) {
  if (plat::pathKind(path) == plat::PathKind::file) (void)plat::deleteFile(path);
  return Next::goOn;
}

Next removeKey(const std::string&) {
  removeUninstallRegistration();
  return Next::goOn;
}

// Marked for a restart only while in use: a refused file is not the
// install's, and the system would carry the mark out on what a link leads to.
Next removeUninstaller(const std::string& path) {
  if (inUse(plat::deleteFile(path).code, path)) scheduleDelete(path);
  return Next::goOn;
}

// The running program is in use for as long as it runs: marked when it could
// not move away, but never when the check refused the path it runs from.
Next removeSelf(const std::string& path) {
  const std::uint32_t code = moveToTemp(path);
  if (code != 0 && code != win::ERROR_REPARSE_POINT_ENCOUNTERED &&
      plat::tryOpenForWriting(path).code == win::ERROR_SHARING_VIOLATION)
    scheduleDelete(path);
  return Next::goOn;
}

// Never recursive: a file of the user's own keeps the folder. A link in its
// place (a junction to another drive, say) is not the folder: removing it
// would only hide what is still at its target.
Next removeFolder(const std::string& path) {
  if (plat::pathKind(path) != plat::PathKind::link && !gone(plat::removeDir(path).code)) scheduleDelete(path);
  return Next::goOn;
}

// Every kind is named, with no default, so that a new kind does not build
// until both switches say how it goes.
Next remove(Kind kind, const std::string& path) {
  switch (kind) {
    case Kind::app:
      return removeApp(path);
    case Kind::file:
      return removeFile(path);
    case Kind::keptFiles:
      return removeKeptFiles(path);
    case Kind::launcher:
      return removeLauncher(path);
    case Kind::key:
      return removeKey(path);
    case Kind::uninstaller:
      return removeUninstaller(path);
    case Kind::self:
      return removeSelf(path);
    case Kind::folder:
      return removeFolder(path);
    case Kind::refused:
    case Kind::keptKey:
    case Kind::foundFile:
    case Kind::foundKept:
      break;  // never touched
  }
  return Next::goOn;
}

// Adds what stays of the part, once removed, to the last box's lines.
void nameWhatStays(Kind kind, const std::string& path, std::string& left) {
  switch (kind) {
    case Kind::app:
    case Kind::file:
    case Kind::launcher:
    case Kind::uninstaller:
    case Kind::self:
    case Kind::folder:
    case Kind::foundFile:
      if (plat::pathExists(path)) addLine(left, path);
      return;
    case Kind::keptFiles:
    case Kind::foundKept: {
      // Each kept state file still in the folder; the folder is a part of its own.
      std::vector<std::string> files;
      keptFiles(path, files);
      for (const std::string& file : files)
        if (plat::pathExists(file)) addLine(left, file);
      return;
    }
    case Kind::key:
    case Kind::keptKey:
      // Named unless opening the key answers "not found".
      if (uninstallKeyExists()) addLine(left, path);
      return;
    case Kind::refused:
      addLine(left, path);  // never touched, so always named
      return;
  }
}

// What the install is, in the order it goes: the key's folder and launcher
// when the key names them (the environment then counts for nothing), the
// layout's otherwise (layout: four empty paths when there is none).
void installParts(const Registration& reg, const InstallPaths& layout, const std::string& self, Install& parts) {
  const Item folder = itemPath(reg.folder, layout.folder, names::folder);
  const Item launcher = itemPath(reg.launcher, layout.launcher, names::launcher);
  const bool ownFolder = !folder.path.empty() && folder.trusted;
  if (!folder.path.empty()) {
    // A refused folder is never touched, only looked at: the install's files
    // found in it when the parts are checked are named after it, and the key
    // stays (below), so the list entry still leads to what stays. Resolved
    // while the start folder is still the current one, which a relative
    // value is relative to.
    if (!ownFolder) parts.add(Kind::refused, folder.path);
    const std::string in = ownFolder ? folder.path : absolute(folder.path);
    const std::string state = paths::join({in, names::stateFile});
    parts.add(ownFolder ? Kind::app : Kind::foundFile, in, names::app);
    if (!ownFolder) parts.add(Kind::foundFile, in, names::uninstaller);
    parts.add(ownFolder ? Kind::file : Kind::foundFile, state);
    // With what the writes make first, which a crash may leave.
    parts.add(ownFolder ? Kind::keptFiles : Kind::foundKept, in);
  }
  if (!launcher.path.empty()) parts.add(launcher.trusted ? Kind::launcher : Kind::refused, launcher.path);
  if (launcher.trusted && !launcher.path.empty())
    parts.add(Kind::launcher, launcher.path + names::saveSuffix.utf8);
  // Named in the last box by its root and path, as the registry editor shows it.
  parts.add(folder.trusted ? Kind::key : Kind::keptKey, "HKEY_CURRENT_USER", uninstallKeyPath);
  if (ownFolder) {
    if (!self.empty() && isOwnUninstaller(self, folder.path))
      parts.add(Kind::self, self);
    else
      parts.add(Kind::uninstaller, folder.path, names::uninstaller);
    // Last: Windows removes a folder (now or marked for a restart) only once
    // it is empty, so the uninstaller has left it by then.
    parts.add(Kind::folder, folder.path);
  }
}

}  // namespace

void uninstall(const std::string& ownPath) {
  Registration reg;
  const bool keyed = readRegistration(reg);
  InstallPaths layout;
  // A registered install takes from the layout only what its key lacks.
  const bool laidOut = plat::ok(installPaths(layout));
  // Nothing says where an install would be.
  if (!keyed && !laidOut) return;
  if (messageBox(uninstallQuestionText, uninstallCaption, uninstallQuestionFlags) != win::IDYES)
    return;
  // Whatever stays is named in the last box, in the order of the parts.
  std::string left;
  Install parts;
  installParts(reg, layout, ownPath, parts);
  leaveCurrentDir();

  bool filesStay = false;
  for (std::size_t i = 0; i < parts.count; ++i) {
    const Part& part = parts.parts[i];
    // The key goes only once the files it lists are gone.
    const Kind kind = part.kind == Kind::key && filesStay ? Kind::keptKey : part.kind;
    const Next next = remove(kind, part.path);
    if (next == Next::stop) return;
    filesStay = filesStay || next == Next::stays;
    nameWhatStays(kind, part.path, left);
  }
  // After the parts: this program's own copy, moved a moment ago, runs and stays.
  removeMovedUninstallers();

  if (left.empty())
    messageBox(uninstallDoneText, uninstallCaption, uninstallDoneFlags);
  else
    messageBox(uninstallLeftText + left, uninstallCaption, uninstallLeftFlags);
}

}  // namespace installer
