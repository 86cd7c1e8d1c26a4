// Platform functions: files, environment, process start, clock and random bytes.
//
// Text is UTF-8 on this side; the Windows implementations convert to UTF-16 at
// each system call. Real implementations live in the *_windows.cpp files of this
// folder; native tests link the in-memory ones of tests/fakes/ instead.
//
// Failures are values: a function that can fail returns a plat::Error
// (platform/error.h), which converts to true when it failed:
//
//   if (auto err = plat::tempDir(temp)) return err;
//
// Its code is the system's error code behind the failure (0 for one of our
// own). Its text is what a box would show, "op path: message" (see osError),
// for every function whose failure can reach the user. The removal and
// query functions (deleteFile, movePath, removeDir, tryOpenForWriting,
// listFolder, fileIdentity, setCurrentDir, randomBytes) fill only the code:
// their callers branch on it, and no box ever shows their failure. A caller
// that ignores an Error says why; one that only needs success asks ok(err).
//
// A bool here never means success: it answers a question, true for yes (is
// the variable set, is anything at the path, does the text fit the code
// page), and false is an answer, not a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace plat {

// The variable's value; false when it is unset. A set but empty variable
// returns true with an empty value: callers that treat both alike say so.
bool getEnv(const char* name, std::string& value);

// The full path of the file the running process was started from.
// Error: "GetModuleFileNameW: <message>".
[[nodiscard]] Error exePath(std::string& path);

// Creates the folder and every missing parent. Succeeds when the folder exists;
// fails with "mkdir <path>: <message for ERROR_PATH_NOT_FOUND>" when a file
// stands at the path or one of its parents. Mode: 0755-style permission bits
// (on Windows only "not read-only" follows from them).
[[nodiscard]] Error makeDirs(const std::string& path, unsigned mode);

// Reads the whole file into bytes. Errors: "open <path>: ..." or "read <path>: ...".
// On failure bytes is left empty. The error's code lets a caller tell a file that is not there
// (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND) from one it could not read: held
// open by another program with no sharing (ERROR_SHARING_VIOLATION), refused
// (ERROR_ACCESS_DENIED, also for a folder), a failing disk, or too large to
// hold in memory (ERROR_NOT_ENOUGH_MEMORY).
[[nodiscard]] Error readFile(const std::string& path, std::string& bytes);

// Writes the whole file in one step, the only way the program writes a file
// (the install's files, the state file). Whatever refuses a write at path
// (a running program's file or one held open, a folder, a protected file, a
// missing folder) refuses this one first, tried again briefly while another
// program holds the file. Then creates a new file beside it under the first
// free name of path + names::saveSuffix (platform/kept_files.h: a name taken
// by anything, a link to nothing included, is passed over after the checked
// delete removed what a crash left there), writes and flushes it, and
// renames it over path through its own handle: whatever is at path, a
// symbolic or hard link included, is replaced as a name, and what it led to
// keeps its bytes. On failure path keeps its old content and the new file is
// deleted through its handle. Errors: "open", "write", "flush", "rename" or
// "close" with path (never the temporary name) and the system's message.
[[nodiscard]] Error writeFile(const std::string& path, std::string_view bytes, unsigned mode);

// ---- removing files and folders ----------------------------------------------
// These fill only the error's code: the uninstall branches on it, to tell a
// file that is not there (gone already) from one that is in use.

// deleteFile and movePath act only on the file that was checked: each opens
// the file at its path without following a link (where the system lets a link
// be opened itself), checks through that handle that it is a file directly in
// the folder the path names (the folder spelled exactly as the system spells
// it), under the name asked for (letter case aside) and with no second name,
// and deletes or renames it through the same handle. A file that fails the
// check is left alone, read-only mark and all, with
// ERROR_REPARSE_POINT_ENCOUNTERED: under Wine, a Unix link (Wine opens the
// target, wherever it is and whatever its name); on any system, a file with
// hard links. On Windows a symbolic link is opened itself, lies in the
// folder, and is deleted or renamed as the link. A folder is refused with
// ERROR_ACCESS_DENIED.

// Deletes the file, clearing a read-only mark first. ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when nothing is there (a link to nothing included);
// ERROR_ACCESS_DENIED for a running program's file, a folder or a protected
// file; ERROR_SHARING_VIOLATION while another program holds it open;
// ERROR_REPARSE_POINT_ENCOUNTERED for a file that fails the check.
[[nodiscard]] Error deleteFile(const std::string& path);

// Renames a file (never a folder: ERROR_ACCESS_DENIED): never replaces
// anything at the new name, a link to nothing included (ERROR_ALREADY_EXISTS),
// and never copies to another volume (ERROR_NOT_SAME_DEVICE). Windows allows
// it for a running program's file; ERROR_SHARING_VIOLATION while another
// program holds the file open; ERROR_REPARSE_POINT_ENCOUNTERED for a file
// that fails the check.
[[nodiscard]] Error movePath(const std::string& from, const std::string& to);

// Removes the folder only when it is empty, never its content:
// ERROR_DIR_NOT_EMPTY when it holds anything, ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when it is not there, ERROR_DIRECTORY for a file.
[[nodiscard]] Error removeDir(const std::string& path);

// True when a file or folder is at path. Only "not found" counts as absent:
// a path that cannot be looked at for another reason is taken to exist.
bool pathExists(const std::string& path);

// What is at a path, the link itself rather than what it points to.
enum class PathKind {
  missing,  // nothing there (only "not found" counts)
  file,     // a regular file
  folder,   // a regular folder
  link,     // a reparse point: a junction, or a symbolic link to a file or folder
  unknown,  // something that cannot be looked at (access denied, say)
};
PathKind pathKind(const std::string& path);

// The code an attempt to open the file for writing gets; the file is left as
// it was (opened shared with everyone, closed at once, nothing written). 0
// when it could be opened; ERROR_SHARING_VIOLATION while a program runs from
// it or another program holds it without sharing writes; ERROR_ACCESS_DENIED
// when its rights forbid writing, or for a folder. deleteFile refuses a
// running program's file and a protected one alike (ERROR_ACCESS_DENIED):
// this tells the two apart.
[[nodiscard]] Error tryOpenForWriting(const std::string& path);

// The names directly in a folder (given without a trailing separator; files
// and folders alike, never what is below them), as the system stores them:
// long names only, without "." and "..". Every name is listed and nothing
// filtered by a pattern, since a pattern given to the system also matches
// the short 8.3 names. Success with names filled (empty for an empty folder, and
// when the system answers "no file", as for a drive's root with nothing on
// it); otherwise the system's code, and names empty: ERROR_PATH_NOT_FOUND
// when nothing is there, ERROR_DIRECTORY (Wine: ERROR_INVALID_NAME) for a
// file, another code when it cannot be read.
[[nodiscard]] Error listFolder(const std::string& folder, std::vector<std::string>& names);

// What makes a file or folder itself, whatever path names it: the volume's
// serial number and the file index on it. Two paths name the same file or
// folder exactly when both identities can be read and are equal (another
// letter case, another drive letter for the same volume, "..", a link
// followed to its target). A copy, or a folder deleted and made again, has
// another identity.
struct FileIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what is at path (a link is followed). Opens it without
// asking for any access and sharing everything, so a running program's
// file or a folder in use answers too; closes it on every path. On failure
// the system error code, and identity is left as it was.
[[nodiscard]] Error fileIdentity(const std::string& path, FileIdentity& identity);

// The user's temporary folder as the system gives it (from TMP, else TEMP,
// else the profile or Windows folder), ending in a backslash. It need not
// exist. Error: "GetTempPathW: <message>".
[[nodiscard]] Error tempDir(std::string& path);
// ---------------------------------------------------------------------------------

// The absolute form of path, resolved against the current directory as the
// file functions would resolve it (drive and folder added, "." and ".."
// elements dropped). Nothing on disk is looked at.
// Error: "GetFullPathNameW <path>: <message>".
[[nodiscard]] Error fullPath(const std::string& path, std::string& full);

// The system folder (C:\Windows\System32), without a trailing separator.
// Error: "GetSystemDirectoryW: <message>".
[[nodiscard]] Error systemDir(std::string& path);

// Makes folder the process's current directory, so that the folder it was
// in is no longer held (a current directory cannot be removed). Fills only
// the error's code.
[[nodiscard]] Error setCurrentDir(const std::string& folder);

// Starts the executable at path as a new process with no arguments (its command
// line is the path, quoted when it holds a space or tab), the caller's
// environment, folder as its current directory, and the null device for
// standard input, output and error. The null device's handle is the only one
// it inherits: none of the caller's other inheritable handles (a pipe it was
// given as standard output, say) reach it, and the caller's current directory
// is not kept busy by it. Does not wait; keeps no handle; every handle and the
// attribute list made for the start are freed on every path.
// Error: "fork/exec <path>: ...".
[[nodiscard]] Error startProcess(const std::string& path, const std::string& folder);

// A calendar time, fields as on a clock (month 1-12, day 1-31, hour 0-23).
struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The current time: nanoseconds since 1970-01-01T00:00:00Z, and the same
// instant in UTC and in the system's local time zone.
struct Now {
  std::int64_t unixNanos = 0;
  CivilTime utc;
  CivilTime local;
};
Now now();

// The current time as nanoseconds since 1970-01-01T00:00:00Z alone, for a
// caller that needs no calendar: the system's plain clock, which moves in
// steps of its tick (some milliseconds) rather than in Now's finer ones.
std::int64_t nowNanos();

// Suspends the calling thread for at least ms milliseconds.
void sleepMs(unsigned ms);

// The text in the system's OEM code page (the one cmd reads a script in) when
// every character of it has an exact mapping there (no best-fit
// substitutes); false otherwise.
bool toOemCodePage(std::string_view utf8, std::string& out);

// Where randomBytes turns when ProcessPrng is missing or fails: the
// system-preferred generator of BCryptGenRandom, or RtlGenRandom
// (SystemFunction036), which the stack guard's seed asks.
enum class RandomFallback : std::uint8_t { bcrypt, rtlGenRandom };

// Cryptographically random bytes from the system: ProcessPrng where it exists,
// else the fallback. Fills only the error's code, ERROR_NOT_SUPPORTED, when
// neither answers; the buffer's content is then unspecified.
[[nodiscard]] Error randomBytes(std::uint8_t* buffer, std::size_t count,
                                RandomFallback fallback = RandomFallback::bcrypt);

// The error of a failed file or process operation: code, and the text
// "op path: message".
Error osError(std::string_view op, std::string_view path, std::uint32_t code);

// Windows' own text for an error code (FormatMessageW from the system table,
// US English first, then the user's language), trailing CR/LF removed;
// "winapi error #<code>" when the system has no text for it.
std::string systemMessage(std::uint32_t code);

// ---- the running program's own file ----------------------------------------------

// The file the running process was started from, held open for reading and
// shared for reading only: while the handle is open nobody can write, rename,
// replace or delete the file, so what is read through it is what was checked
// when it was opened.
struct SelfFile {
  std::uintptr_t handle = 0;  // 0: not open
  std::string path;           // the file's full path; "" when it could not be found
  Error error;                // why it is not open; empty when it is
};

// Finds and opens the running program's file as SelfFile says, then checks
// that it is the very file the running image was mapped from (a view of the
// held handle and the image compared by the system, NtAreMappedFilesTheSame):
// a copy with the same bytes is not. Errors, in error: locating the file (as
// exePath); "open <path>: ..." when it cannot be opened or mapped (an empty
// file: the message for ERROR_FILE_INVALID); "open <path>: <message for
// ERROR_FILE_INVALID>" when it is another file (another file now lies at the
// path). On error nothing stays open, the mapping and its view included.
SelfFile openSelf();

// Reads the whole held file, from its start, into bytes.
// Errors: "read <path>: ..." (also when self is not open); bytes is then empty.
[[nodiscard]] Error readSelf(const SelfFile& self, std::string& bytes);

// Closes the handle when it is open; self is not open afterwards.
void closeSelf(SelfFile& self);

}  // namespace plat
