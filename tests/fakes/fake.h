// The stand-in Windows layer that native tests link against.
//
// Bound procedures resolve to fake functions registered here; platform
// functions (files, environment, clock, process start) run over in-memory
// state. Every fake appends a line to fake::calls, so tests can assert the
// exact arguments and the order of calls across both doors.
//
// One file a library, each listing the procedures it fakes and their call-log
// lines: fake_user32.cpp, fake_gdi32.cpp (their window state in
// fake_windows.h), fake_kernel32.cpp, fake_advapi32.cpp (its registry in
// fake_registry.h), fake_bcrypt.cpp, fake_bcryptprimitives.cpp,
// fake_accessibility.cpp (ole32, oleacc's annotation service, NotifyWinEvent;
// its state in fake_accessibility.h); the platform
// functions of platform/platform.h in fake_platform.cpp; the resolver, call
// log, reset and helpers in fake_core.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/bound_procs.h"
#include "platform/platform.h"

namespace fake {

// ---- resolver and bookkeeping -------------------------------------------------
// Every call of a fake, in order, e.g. "MessageBoxW owner=0 flags=0x44 ..." or
// "writeFile C:\\x\\a.exe mode=493 bytes=12". The exact wording of each line is
// given beside its fake.
extern std::vector<std::string> calls;
// Calls whose line starts with prefix, in order.
std::vector<std::string> callsStartingWith(const std::string& prefix);
// Index of the first call starting with prefix, or -1.
int callIndex(const std::string& prefix);

// Registers a fake procedure (done by each fake module at start-up).
void setProc(win::Proc proc, void* address);
// The same, named by the procedure's api:: object, so that a fake whose type is
// not exactly the procedure's does not compile: setProc(win::api::ShowWindow,
// &fakeShowWindow).
template <win::Proc P, typename Fn>
void setProc(const win::api::Bound<P, Fn>& /*procedure*/, Fn fake) {
  setProc(P, reinterpret_cast<void*>(fake));
}
// Makes a bound procedure unavailable (boundProc returns null), as on a system
// that lacks it; undone by reset(). A procedure with no fake registered is a
// broken test instead: boundProc names it on stderr and aborts.
void removeProc(win::Proc proc);
// Thrown where the real program ends with exit code 0: a call through win::api
// of a procedure that removeProc made unavailable. The test sees the call stop
// short of a null pointer; a test that gets there by mistake fails loudly.
struct Unavailable {
  win::Proc proc;
  std::string name;
};
// A function run by reset(); each fake module registers one for its own state.
void onReset(std::function<void()> resetter);
// Restores every fake to its initial state: empty file system and registry, no
// environment variables, no windows, a fixed clock, working random source.
void reset();

// ---- message boxes (MessageBoxW, fake_user32.cpp) -----------------------------
struct Box {
  win::Handle owner;
  std::u16string text;
  std::u16string caption;
  std::uint32_t flags;
};
extern std::vector<Box> boxes;             // every box shown, in order
extern std::deque<std::int32_t> answers;   // answers for the next boxes; IDOK when empty
// Run while a box is "open", before it returns its answer (to check what exists then).
extern std::function<void(const Box&)> whileBoxOpen;

// ---- file system (fake_platform.cpp) -----------------------------------------------
struct Node {
  bool dir = false;
  std::string bytes;
  unsigned mode = 0;
  bool readOnly = false;
  bool inUse = false;   // open in another process: cannot be written, replaced, renamed or deleted
  // Held open by another program with no sharing at all, as a backup tool or
  // a virus scanner holds a file for a moment: as inUse, and not even
  // readable (ERROR_SHARING_VIOLATION). The holder lets go after this many
  // sleeps of ours (plat::sleepMs, call-log line "sleepMs <ms>"); 0: not held;
  // lockedForGood: never.
  unsigned lockedSleeps = 0;
  static constexpr unsigned lockedForGood = ~0u;
  // Or held as long as this, in milliseconds: each of our sleeps takes its
  // length off, as the holder's time passes while we wait.
  unsigned lockedMs = 0;
  // A running program's image (as is the file fake::exe names): cannot be
  // written (ERROR_SHARING_VIOLATION) or deleted (ERROR_ACCESS_DENIED), but can
  // be renamed within its volume, and stays running under its new name.
  bool running = false;
  // A folder that is a reparse point (a junction or a symbolic link) to
  // target, a folder elsewhere, perhaps on another volume. What a test puts
  // below the link's path lives at target: moving it to another volume than
  // target's fails, and removing the link (RemoveDirectoryW takes a link
  // away whatever its target holds) leaves it at target only.
  bool link = false;
  std::string target;
  // A Unix link to the file at target (which need not exist), made in Wine's
  // drive, answering as Wine does: its path shows as its target (pathKind
  // file, pathExists, readFile, tryOpenForWriting and writeFile's first
  // look reach the target; a link to nothing is missing and is not listed),
  // while deleteFile and movePath, which open the file and check where it
  // lies and its name before they act, refuse one that leads to a file
  // (ERROR_REPARSE_POINT_ENCOUNTERED). Nothing is ever renamed onto it, a
  // link to nothing included; writeFile's rename replaces the link itself,
  // and passes over a temporary name that is one. See putLink.
  bool unixLink = false;
  // The file's names: more than 1 when it has hard links (its other names,
  // elsewhere, are not kept here). The checked delete and move refuse it
  // (ERROR_REPARSE_POINT_ENCOUNTERED) and leave it as it is, read-only mark
  // included; writeFile replaces this name only.
  unsigned links = 1;
  // Something that cannot be looked at (its attributes refused): pathKind
  // answers unknown, and it is taken to exist.
  bool unknownKind = false;
  // The file's identity on its volume (plat::fileIdentity): given out at the
  // first question, kept across renames, and new for a node made again
  // after it was removed. 0: not asked yet.
  std::uint64_t identity = 0;
};
// Paths exactly as the code passes them (no normalisation here), but for
// aliases below.
extern std::map<std::string, Node> files;
// Other texts for one folder, as another letter case, a drive letter given
// to a folder (subst) or a share of a local folder are on Windows: a path
// that is the key, or begins with it and a backslash, names what the same
// path with the value in its place names, in every platform function. The
// call log keeps the text passed.
extern std::map<std::string, std::string> aliases;
std::string resolve(const std::string& path);
// An injected failure: the first operation op ("mkdir", "open", "write", "close",
// "read", "flush", "rename", "delete", "move", "rmdir",
// "fork/exec", "chdir", "fullpath", "list", "identity") on path fails with code ("open",
// "write", "flush", "rename" and "close" are writeFile's steps, on its target or its
// first temporary name; "move" is movePath, on its source). keepBytes: unused
// since every write is whole (what a cut-short write wrote never reaches the path).
struct Failure {
  std::string op;
  std::string path;
  std::uint32_t code;
  std::size_t keepBytes = 0;
};
extern std::vector<Failure> failures;
void fail(const std::string& op, const std::string& path, std::uint32_t code,
          std::size_t keepBytes = 0);
void putFile(const std::string& path, const std::string& bytes);   // parents made too
void putDir(const std::string& path);
// A Unix link to a file at path (parents made too), leading to target,
// which need not exist (see Node::unixLink).
void putLink(const std::string& path, const std::string& target);
bool exists(const std::string& path);
std::string fileBytes(const std::string& path);   // "" when missing

// ---- environment, executable, processes, clock, random --------------------------
extern std::map<std::string, std::string> env;  // a missing key is an unset variable
extern std::string exe;                          // what plat::exePath returns ("" fails)
extern std::string temp;                         // what plat::tempDir returns ("" fails)
// The process's current directory: plat::fullPath resolves a relative path
// against it, plat::setCurrentDir changes it, and, as on Windows, a folder
// that is a current directory cannot be removed (ERROR_SHARING_VIOLATION).
// "C:\\" after reset().
extern std::string cwd;
// What plat::systemDir returns ("" fails); always there as a folder, though
// not kept in files. "C:\\Windows\\System32" after reset().
extern std::string systemFolder;
extern std::vector<std::string> started;         // paths passed to startProcess
extern std::vector<std::string> startFolders;    // the current directory of each start
extern plat::Now clock;                          // what plat::now returns (nowNanos: its unixNanos)
// Bytes the random sources hand out (cycled; fake_bcrypt.cpp); processPrngWorks
// (fake_bcryptprimitives.cpp), bcryptWorks and rtlGenRandomWorks
// (SystemFunction036, fake_advapi32.cpp) switch the three sources.
extern std::vector<std::uint8_t> randomPool;
extern bool processPrngWorks;
extern bool bcryptWorks;
extern bool rtlGenRandomWorks;
// BCryptHash (fake_bcrypt.cpp): a real SHA-256 of what it is given, as the
// system's provider computes it. Call-log line "BCryptHash <n> alg=<a> out=<m>".
// hashWorks false: it fails (STATUS_UNSUCCESSFUL). hashFlipsByte: the byte at
// that offset is read flipped, as a damaged download would hold it (npos: none).
extern bool hashWorks;
extern std::size_t hashFlipsByte;
// Fills buffer with the pool's next count bytes, where the last draw of any
// source stopped (bytes 0, 1, 2, ... when the pool is empty).
void fillRandom(std::uint8_t* buffer, std::size_t count);
// Sets clock from a UTC time and a local offset in minutes.
void setClock(int year, int month, int day, int hour, int minute, int second,
              int utcOffsetMinutes, std::int64_t extraNanos = 0);

// ---- system messages (FormatMessageW, fake_kernel32.cpp) -----------------------
// Message table by code; a code missing here makes FormatMessageW fail.
extern std::map<std::uint32_t, std::u16string> systemMessages;
// Language ids asked, in order.
extern std::vector<std::uint32_t> messageLanguages;

// Paths marked for deletion at restart (MoveFileExW with a NULL new name and
// MOVEFILE_DELAY_UNTIL_REBOOT; fake_kernel32.cpp), in order.
extern std::vector<std::string> restartMarks;

// ---- the running program's own file (openSelf, readSelf, closeSelf; fake_platform.cpp)
// Call-log lines: "openSelf <path>", "readSelf <path>", "closeSelf <path>" (the
// last only when an open handle is closed).
//
// The headers mapped at the running module's base: openSelf accepts the file at
// exe only when its bytes begin with these. Injected failures: "open" on exe
// fails openSelf, "read" on exe fails readSelf.
extern std::string exeHeaders;
// A handle openSelf gave out: the path and the bytes the file held when it was
// opened, which readSelf returns (while it is open nothing can change them).
// While one is open its path cannot be written, replaced or deleted.
struct HeldFile {
  std::string path;
  std::string bytes;
};
extern std::map<std::uintptr_t, HeldFile> heldFiles;  // open now
// The running program's file: exe, the file with parents, and its headers.
void putExe(const std::string& path, const std::string& bytes);

// ---- helpers ----------------------------------------------------------------------
std::string utf8(const std::u16string& s);
std::u16string utf16(const std::string& s);
// Numbers as the call log writes them: hex(0x10001) is "0x10001" (lower case),
// dec(-1) is "-1".
std::string hex(std::uintptr_t v);
std::string dec(long long v);

}  // namespace fake
