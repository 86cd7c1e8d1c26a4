// In-memory platform functions: files, environment, executable path, process
// start and clock. Call-log lines:
//   "makeDirs <path> mode=<m>"   "readFile <path>"   "writeFile <path> mode=<m> bytes=<n>"
//   "deleteFile <path>"
//   "movePath <from> -> <to>"   "removeDir <path>"   "pathExists <path>"
//   "tempDir"   "pathKind <path>"   "tryOpenForWriting <path>"   "fullPath <path>"   "systemDir"
//   "listFolder <path>"   "fileIdentity <path>"
//   "setCurrentDir <path>"   "sleepMs <ms>"
//   "startProcess <path> in=<folder>"   "openSelf <path>"   "readSelf <path>"   "closeSelf <path>"
//
// The file system keeps Windows' rules where the product depends on them: a
// running program's file (see Node::running), a file open elsewhere
// (Node::inUse, Node::lockedSleeps, Node::lockedMs), the installer's own file while it holds it (share read only),
// a rename that stays on its volume, a folder removed only when empty and
// never while it is the current directory, a link to a folder elsewhere (see
// Node::link), a Unix link to a file as Wine shows it (Node::unixLink), a
// file with hard links (Node::links).
#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/install_names.h"
#include "platform/kept_files.h"
#include "platform/paths.h"
#include "tests/fakes/fake.h"

namespace fake {

std::map<std::string, Node> files;
std::map<std::string, std::string> aliases;
std::vector<Failure> failures;
std::map<std::string, std::string> env;
std::string exe;
std::string temp;
std::string cwd;
std::string systemFolder;
std::vector<std::string> started;
std::vector<std::string> startFolders;
plat::Now clock;
std::string exeHeaders;
std::map<std::uintptr_t, HeldFile> heldFiles;

namespace {

// Takes the injected failure for op on path, if any (each fires once).
bool takeFailure(const std::string& op, const std::string& path, Failure& out) {
  for (auto it = failures.begin(); it != failures.end(); ++it) {
    if (it->op == op && it->path == path) {
      out = *it;
      failures.erase(it);
      return true;
    }
  }
  return false;
}

std::string parentOf(const std::string& path) {
  const auto cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::uintptr_t nextHandle = 0x5000;

// Open through openSelf: read sharing only, so no write, replace or delete.
bool held(const std::string& path) {
  for (const auto& [handle, file] : heldFiles)
    if (resolve(file.path) == path) return true;
  return false;
}

// Open in another program (Node::inUse, Node::lockedSleeps, Node::lockedMs).
bool busy(const Node& node) { return node.inUse || node.lockedSleeps != 0 || node.lockedMs != 0; }

bool isFileLink(const std::string& path) {
  auto it = files.find(path);
  return it != files.end() && it->second.unixLink;
}

// What a path leads to: a link to a file is followed (to its target, there
// or not), anything else is itself.
std::string followed(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 8 && isFileLink(at); ++hops) at = files.at(at).target;
  return at;
}

std::uint64_t nextIdentity = 1;

bool isDir(const std::string& path) {
  auto it = files.find(path);
  return it != files.end() && it->second.dir;
}

bool isRunning(const std::string& path, const Node& node) {
  return node.running || (!node.dir && !exe.empty() && path == resolve(exe));
}

// Windows' code for a path that is not there: the file, or already its folder.
std::uint32_t missingCode(const std::string& path) {
  const auto parent = parentOf(path);
  return parent.empty() || isDir(parent) ? win::ERROR_FILE_NOT_FOUND : win::ERROR_PATH_NOT_FOUND;
}

// "C:" (any letter case) or "\\server\share"; "" for a relative path.
std::string lexicalVolume(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':')
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))) + ":";
  if (path.rfind("\\\\", 0) == 0) {
    auto cut = path.find('\\', 2);
    if (cut != std::string::npos) cut = path.find('\\', cut + 1);
    std::string v = path.substr(0, cut);
    for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
  }
  return "";
}

bool isBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '\\';
}

// The volume the path's file lives on: its link's target's, below a link.
std::string volumeOf(const std::string& path) {
  for (const auto& [at, node] : files)
    if (node.link && (path == at || isBelow(path, at))) return lexicalVolume(node.target);
  return lexicalVolume(path);
}

std::int64_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

plat::CivilTime civilFromSeconds(std::int64_t secs) {
  std::int64_t days = secs / 86400;
  std::int64_t rem = secs % 86400;
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  plat::CivilTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rem / 3600);
  t.minute = static_cast<int>(rem / 60 % 60);
  t.second = static_cast<int>(rem % 60);
  return t;
}

struct Init {
  Init() {
    onReset([] {
      files.clear();
      aliases.clear();
      nextIdentity = 1;
      failures.clear();
      env.clear();
      exe.clear();
      temp.clear();
      cwd = "C:\\";
      systemFolder = "C:\\Windows\\System32";
      started.clear();
      startFolders.clear();
      exeHeaders.clear();
      heldFiles.clear();
      nextHandle = 0x5000;
      setClock(2025, 3, 14, 9, 27, 10, 60);
    });
    setClock(2025, 3, 14, 9, 27, 10, 60);
    cwd = "C:\\";
    systemFolder = "C:\\Windows\\System32";
  }
} init;

}  // namespace

// What deleteFile's and movePath's checked open reaches at path, into at:
// Wine's handle of a link to a file is its target's. 0, or what the check
// answers: not found for a link to nothing, ERROR_REPARSE_POINT_ENCOUNTERED
// for a link to a file (wherever it lies, its name is not the one asked for)
// and for a file with a second name (Node::links).
std::uint32_t checkedOpen(const std::string& path, std::string& at) {
  at = followed(path);
  auto it = files.find(at);
  if (at != path && it == files.end()) return missingCode(path);
  return at != path || (it != files.end() && it->second.links > 1) ? win::ERROR_REPARSE_POINT_ENCOUNTERED : 0;
}

// What both renames refuse before looking at the target: an injected failure
// of op, a missing or held source, a missing target folder, another volume.
// 0 when none of these applies.
std::uint32_t renameRefusal(const char* op, const std::string& from, const std::string& to) {
  Failure f;
  if (takeFailure(op, from, f)) return f.code;
  auto it = files.find(from);
  if (it == files.end()) return missingCode(from);
  if (busy(it->second) || held(from)) return win::ERROR_SHARING_VIOLATION;
  const auto parent = parentOf(to);
  if (!parent.empty() && !isDir(parent)) return win::ERROR_PATH_NOT_FOUND;
  if (volumeOf(from) != volumeOf(to)) return win::ERROR_NOT_SAME_DEVICE;
  return 0;
}

std::string resolve(const std::string& path) {
  for (const auto& [alias, real] : aliases)
    if (path == alias || (path.size() > alias.size() && path.compare(0, alias.size(), alias) == 0 &&
                          path[alias.size()] == '\\'))
      return real + path.substr(alias.size());
  return path;
}

void fail(const std::string& op, const std::string& path, std::uint32_t code, std::size_t keepBytes) {
  failures.push_back({op, path, code, keepBytes});
}

void putDir(const std::string& path) {
  std::string prefix;
  std::size_t start = 0;
  while (true) {
    const auto cut = path.find('\\', start);
    prefix = path.substr(0, cut);
    if (!prefix.empty()) files[prefix].dir = true;
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
}

void putLink(const std::string& path, const std::string& target) {
  const auto parent = parentOf(path);
  if (!parent.empty()) putDir(parent);
  Node& n = files[path];
  n = Node{};
  n.unixLink = true;
  n.target = target;
}

void putFile(const std::string& path, const std::string& bytes) {
  const auto parent = parentOf(path);
  if (!parent.empty()) putDir(parent);
  Node& n = files[path];
  n = Node{};
  n.bytes = bytes;
}

void putExe(const std::string& path, const std::string& bytes) {
  exe = path;
  putFile(path, bytes);
  exeHeaders = bytes;
}

bool exists(const std::string& path) { return files.count(path) != 0; }

std::string fileBytes(const std::string& path) {
  auto it = files.find(path);
  return it == files.end() ? std::string() : it->second.bytes;
}

void setClock(int year, int month, int day, int hour, int minute, int second, int utcOffsetMinutes,
              std::int64_t extraNanos) {
  const std::int64_t secs = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  clock.unixNanos = secs * 1000000000LL + extraNanos;
  clock.utc = civilFromSeconds(secs);
  clock.local = civilFromSeconds(secs + static_cast<std::int64_t>(utcOffsetMinutes) * 60);
}

}  // namespace fake

namespace plat {

using fake::calls;

bool getEnv(const char* name, std::string& value) {
  auto it = fake::env.find(name);
  if (it == fake::env.end()) return false;
  value = it->second;
  return true;
}

Error exePath(std::string& path) {
  calls.push_back("exePath");
  if (fake::exe.empty()) return Error{win::ERROR_FILE_NOT_FOUND, "GetModuleFileNameW: " + systemMessage(win::ERROR_FILE_NOT_FOUND)};
  path = fake::exe;
  return {};
}

Error makeDirs(const std::string& given, unsigned mode) {
  calls.push_back("makeDirs " + given + " mode=" + std::to_string(mode));
  const std::string path = fake::resolve(given);
  fake::Failure f;
  if (fake::takeFailure("mkdir", path, f)) return osError("mkdir", path, f.code);
  // Windows takes a name up to its NUL: one holding a NUL names nothing here.
  if (path.find('\0') != std::string::npos) return osError("mkdir", path, win::ERROR_INVALID_NAME);
  // Check the whole chain first: a file anywhere in it is in the way.
  std::vector<std::string> chain;
  std::size_t start = 0;
  while (true) {
    const auto cut = path.find('\\', start);
    const auto prefix = path.substr(0, cut);
    if (!prefix.empty()) chain.push_back(prefix);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  for (const auto& p : chain) {
    auto it = fake::files.find(p);
    if (it != fake::files.end() && !it->second.dir)
      return osError("mkdir", path, win::ERROR_PATH_NOT_FOUND);
    if (it == fake::files.end()) {
      fake::Node n;
      n.dir = true;
      n.mode = mode;
      fake::files[p] = n;
    }
  }
  return {};
}

Error readFile(const std::string& given, std::string& bytes) {
  calls.push_back("readFile " + given);
  const std::string path = fake::followed(fake::resolve(given));
  bytes.clear();
  std::uint32_t code = 0;
  fake::Failure f;
  auto it = fake::files.find(path);
  if (fake::takeFailure("open", path, f)) code = f.code;
  else if (it == fake::files.end()) code = fake::missingCode(path);
  else if (it->second.dir) code = win::ERROR_ACCESS_DENIED;
  else if (it->second.lockedSleeps != 0 || it->second.lockedMs != 0) code = win::ERROR_SHARING_VIOLATION;
  if (code != 0) return osError("open", path, code);
  if (fake::takeFailure("read", path, f)) return osError("read", path, f.code);
  bytes = it->second.bytes;
  return {};
}

Error writeFile(const std::string& given, std::string_view bytes, unsigned mode) {
  calls.push_back("writeFile " + given + " mode=" + std::to_string(mode) + " bytes=" + std::to_string(bytes.size()));
  const std::string path = fake::resolve(given);
  const std::string tmp = path + std::string(names::saveSuffix);
  // An injected failure of a step, on the path or on its first temporary name;
  // the error names the path.
  fake::Failure f;
  auto failing = [&](const char* op) { return fake::takeFailure(op, path, f) || fake::takeFailure(op, tmp, f); };
  if (failing("open")) return osError("open", path, f.code);
  if (path.find('\0') != std::string::npos) return osError("open", path, win::ERROR_INVALID_NAME);
  // What refuses a write in place refuses first: what is at path, a Unix
  // link followed as Wine follows it.
  const auto parent = fake::parentOf(path);
  if (!parent.empty() && !fake::isDir(parent)) return osError("open", path, win::ERROR_PATH_NOT_FOUND);
  const std::string at = fake::followed(path);
  if (auto it = fake::files.find(at); it != fake::files.end()) {
    if (it->second.dir || it->second.readOnly) return osError("open", path, win::ERROR_ACCESS_DENIED);
    if (fake::busy(it->second) || fake::isRunning(at, it->second) || fake::held(at))
      return osError("open", path, win::ERROR_SHARING_VIOLATION);
  }
  // The first free temporary name: a plain file a crash left goes (the
  // checked delete), anything else keeps its name taken.
  std::string name;
  for (unsigned n = 1;; ++n) {
    if (n > kept::tempLimit) return osError("open", path, win::ERROR_FILE_EXISTS);
    name = kept::numbered(tmp, n);
    auto it = fake::files.find(name);
    if (it == fake::files.end()) break;
    if (it->second.dir || it->second.unixLink || it->second.links > 1 || fake::busy(it->second)) continue;
    fake::files.erase(it);
    break;
  }
  if (failing("write")) return osError("write", path, f.code);
  if (failing("flush")) return osError("flush", path, f.code);
  if (fake::takeFailure("rename", path, f)) return osError("rename", path, f.code);
  // Renamed over the name: a link there is replaced as a name, a hard-linked
  // file loses this name only.
  fake::Node& n = fake::files[path];
  n = fake::Node{};
  n.mode = mode;
  n.bytes.assign(bytes);
  if (failing("close")) return osError("close", path, f.code);
  return {};
}

Error deleteFile(const std::string& given) {
  calls.push_back("deleteFile " + given);
  std::string path;
  if (const std::uint32_t refused = fake::checkedOpen(fake::resolve(given), path)) return Error{refused, {}};
  fake::Failure f;
  if (fake::takeFailure("delete", path, f)) return Error{f.code, {}};
  auto it = fake::files.find(path);
  if (it == fake::files.end()) return Error{fake::missingCode(path), {}};
  if (it->second.dir || fake::isRunning(path, it->second)) return Error{win::ERROR_ACCESS_DENIED, {}};
  if (fake::busy(it->second) || fake::held(path)) return Error{win::ERROR_SHARING_VIOLATION, {}};
  fake::files.erase(it);
  return {};
}

Error movePath(const std::string& givenFrom, const std::string& givenTo) {
  calls.push_back("movePath " + givenFrom + " -> " + givenTo);
  std::string from;
  const std::string to = fake::resolve(givenTo);
  if (const std::uint32_t refused = fake::checkedOpen(fake::resolve(givenFrom), from)) return Error{refused, {}};
  if (const std::uint32_t refused = fake::renameRefusal("move", from, to)) return Error{refused, {}};
  auto it = fake::files.find(from);
  // Only files move, as the real one opens only a file to rename it.
  if (it->second.dir) return Error{win::ERROR_ACCESS_DENIED, {}};
  if (fake::files.count(to) != 0) return Error{win::ERROR_ALREADY_EXISTS, {}};
  fake::Node moved = it->second;
  moved.running = fake::isRunning(from, moved);
  fake::files.erase(it);
  fake::files[to] = moved;
  return {};
}

Error removeDir(const std::string& given) {
  calls.push_back("removeDir " + given);
  const std::string path = fake::resolve(given);
  fake::Failure f;
  if (fake::takeFailure("rmdir", path, f)) return Error{f.code, {}};
  auto it = fake::files.find(path);
  if (it == fake::files.end()) return Error{fake::missingCode(path), {}};
  if (!it->second.dir) return Error{win::ERROR_DIRECTORY, {}};
  if (path == fake::cwd) return Error{win::ERROR_SHARING_VIOLATION, {}};
  std::vector<std::string> below;
  for (const auto& entry : fake::files)
    if (fake::isBelow(entry.first, path)) below.push_back(entry.first);
  if (it->second.link) {
    // Only the link goes; what was below its path is still at its target.
    const std::string target = it->second.target;
    fake::files.erase(it);
    fake::putDir(target);
    for (const auto& from : below) {
      fake::files[target + from.substr(path.size())] = fake::files[from];
      fake::files.erase(from);
    }
    return {};
  }
  if (!below.empty()) return Error{win::ERROR_DIR_NOT_EMPTY, {}};
  fake::files.erase(it);
  return {};
}

bool pathExists(const std::string& given) {
  calls.push_back("pathExists " + given);
  const std::string path = fake::followed(fake::resolve(given));
  return fake::files.count(path) != 0;
}

Error tryOpenForWriting(const std::string& given) {
  calls.push_back("tryOpenForWriting " + given);
  const std::string path = fake::followed(fake::resolve(given));
  fake::Failure f;
  if (fake::takeFailure("open", path, f)) return Error{f.code, {}};
  auto it = fake::files.find(path);
  if (it == fake::files.end()) return Error{fake::missingCode(path), {}};
  if (it->second.dir || it->second.readOnly) return Error{win::ERROR_ACCESS_DENIED, {}};
  if (fake::busy(it->second) || fake::isRunning(path, it->second) || fake::held(path)) return Error{win::ERROR_SHARING_VIOLATION, {}};
  return {};
}

PathKind pathKind(const std::string& given) {
  calls.push_back("pathKind " + given);
  const std::string path = fake::followed(fake::resolve(given));
  auto it = fake::files.find(path);
  if (it == fake::files.end()) return PathKind::missing;
  if (it->second.unknownKind) return PathKind::unknown;
  if (it->second.link) return PathKind::link;
  return it->second.dir ? PathKind::folder : PathKind::file;
}

Error listFolder(const std::string& given, std::vector<std::string>& names) {
  calls.push_back("listFolder " + given);
  names.clear();
  const std::string folder = fake::resolve(given);
  fake::Failure f;
  if (fake::takeFailure("list", folder, f)) return Error{f.code, {}};
  auto it = fake::files.find(folder);
  if (it == fake::files.end()) return Error{win::ERROR_PATH_NOT_FOUND, {}};
  if (!it->second.dir) return Error{win::ERROR_DIRECTORY, {}};
  // Wine lists no link to nothing.
  for (const auto& [path, node] : fake::files)
    if (fake::parentOf(path) == folder && fake::files.count(fake::followed(path)) != 0)
      names.push_back(path.substr(folder.size() + 1));
  return {};
}

Error fileIdentity(const std::string& given, FileIdentity& identity) {
  calls.push_back("fileIdentity " + given);
  const std::string path = fake::followed(fake::resolve(given));
  fake::Failure f;
  if (fake::takeFailure("identity", path, f)) return Error{f.code, {}};
  auto it = fake::files.find(path);
  if (it == fake::files.end()) return Error{fake::missingCode(path), {}};
  // A link node stands for the folder it leads to, whose identity it answers.
  if (it->second.identity == 0) it->second.identity = fake::nextIdentity++;
  identity.index = it->second.identity;
  identity.volume = static_cast<std::uint32_t>(std::hash<std::string>{}(fake::volumeOf(path)));
  return {};
}

Error fullPath(const std::string& path, std::string& full) {
  calls.push_back("fullPath " + path);
  fake::Failure f;
  if (fake::takeFailure("fullpath", path, f)) return osError("GetFullPathNameW", path, f.code);
  const bool absolute = (path.size() >= 3 && path[1] == ':' && path[2] == '\\') || path.rfind("\\\\", 0) == 0;
  if (!absolute && path.size() >= 2 && path[1] == ':') {
    // Drive-relative (C:name): against the current folder when it is on that
    // drive, else against the drive's root.
    const bool sameDrive = fake::cwd.size() >= 2 && fake::cwd[1] == ':' &&
                           std::toupper(static_cast<unsigned char>(fake::cwd[0])) ==
                               std::toupper(static_cast<unsigned char>(path[0]));
    full = paths::join({sameDrive ? fake::cwd : path.substr(0, 2) + "\\", path.substr(2)});
    return {};
  }
  full = absolute ? paths::clean(path) : paths::join({fake::cwd, path});
  return {};
}

Error systemDir(std::string& path) {
  calls.push_back("systemDir");
  if (fake::systemFolder.empty()) return Error{win::ERROR_FILE_NOT_FOUND, "GetSystemDirectoryW: " + systemMessage(win::ERROR_FILE_NOT_FOUND)};
  path = fake::systemFolder;
  return {};
}

Error setCurrentDir(const std::string& folder) {
  calls.push_back("setCurrentDir " + folder);
  fake::Failure f;
  if (fake::takeFailure("chdir", folder, f)) return Error{f.code, {}};
  if (folder != fake::systemFolder) {
    auto it = fake::files.find(folder);
    if (it == fake::files.end()) return Error{fake::missingCode(folder), {}};
    if (!it->second.dir) return Error{win::ERROR_DIRECTORY, {}};
  }
  fake::cwd = folder;
  return {};
}

Error tempDir(std::string& path) {
  calls.push_back("tempDir");
  if (fake::temp.empty()) return Error{0, "GetTempPathW: no temporary folder"};
  path = fake::temp;
  return {};
}

Error startProcess(const std::string& path, const std::string& folder) {
  calls.push_back("startProcess " + path + " in=" + folder);
  fake::Failure f;
  if (fake::takeFailure("fork/exec", path, f)) return osError("fork/exec", path, f.code);
  fake::started.push_back(path);
  fake::startFolders.push_back(folder);
  return {};
}

SelfFile openSelf() {
  SelfFile self;
  self.path = fake::exe;
  calls.push_back("openSelf " + self.path);
  if (fake::exe.empty()) {
    self.error = Error{win::ERROR_FILE_NOT_FOUND, "GetModuleFileNameW: " + systemMessage(win::ERROR_FILE_NOT_FOUND)};
    return self;
  }
  fake::Failure f;
  if (fake::takeFailure("open", self.path, f)) {
    self.error = osError("open", self.path, f.code);
    return self;
  }
  auto it = fake::files.find(self.path);
  if (it == fake::files.end() || it->second.dir) {
    self.error = osError("open", self.path, it == fake::files.end() ? win::ERROR_FILE_NOT_FOUND : win::ERROR_ACCESS_DENIED);
    return self;
  }
  if (it->second.bytes.compare(0, fake::exeHeaders.size(), fake::exeHeaders) != 0) {
    self.error = osError("open", self.path, win::ERROR_FILE_INVALID);
    return self;
  }
  self.handle = fake::nextHandle++;
  fake::heldFiles[self.handle] = {self.path, it->second.bytes};
  return self;
}

Error readSelf(const SelfFile& self, std::string& bytes) {
  calls.push_back("readSelf " + self.path);
  bytes.clear();
  auto it = fake::heldFiles.find(self.handle);
  if (it == fake::heldFiles.end()) return osError("read", self.path, win::ERROR_INVALID_HANDLE);
  fake::Failure f;
  if (fake::takeFailure("read", self.path, f)) return osError("read", self.path, f.code);
  bytes = it->second.bytes;
  return {};
}

void closeSelf(SelfFile& self) {
  if (fake::heldFiles.erase(self.handle) != 0) calls.push_back("closeSelf " + self.path);
  self.handle = 0;
}

Now now() { return fake::clock; }
std::int64_t nowNanos() { return fake::clock.unixNanos; }

// Time passes for the other programs too: each lock held for a number of
// sleeps comes one sleep nearer its end, each lock held for a time ms nearer.
void sleepMs(unsigned ms) {
  calls.push_back("sleepMs " + std::to_string(ms));
  for (auto& [path, node] : fake::files) {
    if (node.lockedSleeps != 0 && node.lockedSleeps != fake::Node::lockedForGood) --node.lockedSleeps;
    node.lockedMs -= std::min(node.lockedMs, ms);
  }
}

bool toOemCodePage(std::string_view utf8, std::string& out) {
  // A few letters of code page 437 (the OEM page of a US-English system)
  // beside printable ASCII; anything else has no exact mapping here.
  static const std::map<char16_t, char> upper = {
      {u'\u00FC', '\x81'},  // ü
      {u'\u00E9', '\x82'},  // é
      {u'\u00E4', '\x84'},  // ä
      {u'\u00C4', '\x8E'},  // Ä
      {u'\u00F6', '\x94'},  // ö
      {u'\u00F1', '\xA4'},  // ñ
  };
  out.clear();
  for (const char16_t c : fake::utf16(std::string(utf8))) {
    if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
      continue;
    }
    auto it = upper.find(c);
    if (it == upper.end()) {
      out.clear();
      return false;
    }
    out += it->second;
  }
  return true;
}

}  // namespace plat
