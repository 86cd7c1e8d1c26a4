// The promises of platform/platform.h for readFile, writeFile,
// deleteFile and makeDirs, held by the real files_windows.cpp against the
// system failing under it (win32_wraps.h): short reads and writes, a disk
// that fills midway, a failed flush or close, a file another program holds,
// a running program's file, a file that shrinks while it is read, a folder
// made by someone else.
//
// Every row that opens a handle also checks that it was closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/windows/probe_windows.h"
#include "tests/windows/scratch_windows.h"

namespace {

using scratch::message;
using scratch::wide;
using Calls = std::vector<std::string>;
namespace hooks = wraps::hooks;
namespace real = wraps::real;

constexpr DWORD kNetNameDeleted = ERROR_NETNAME_DELETED;  // a close that reports a lost write

// A WriteFile hook: writes at most `chunk` bytes a call for real; after
// `budget` bytes in all, fails with `code` (0: never fails).
auto cappedWrites(DWORD chunk, std::size_t budget = SIZE_MAX, DWORD code = 0) {
  return [=, left = budget](HANDLE f, LPCVOID b, DWORD size, LPDWORD done, LPOVERLAPPED o) mutable {
    if (left == 0 && code != 0) {
      if (done) *done = 0;
      SetLastError(code);
      return FALSE;
    }
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>({size, chunk, left}));
    const BOOL ok = real::WriteFile(f, b, n, done, o);
    if (ok && done) left -= *done;
    return ok;
  };
}

// A CloseHandle hook: closes for real, then reports a failure.
auto failingClose(DWORD code) {
  return [=](HANDLE h) {
    real::CloseHandle(h);
    SetLastError(code);
    return FALSE;
  };
}

// ---- readFile ------------------------------------------------------------------

TEST(ReadFilePromise, WholeFileThroughShortReads) {
  const std::string path = paths::join({scratch::folder("read-short"), "big.bin"});
  const std::string bytes = scratch::pattern(300 * 1024 + 3);
  scratch::put(path, bytes);

  wraps::Session s(paths::parent(path));
  hooks::ReadFile = [](HANDLE f, LPVOID b, DWORD size, LPDWORD done, LPOVERLAPPED o) {
    return real::ReadFile(f, b, std::min<DWORD>(size, 4096), done, o);
  };
  std::string got = "stale";
  EXPECT_EQ(plat::readFile(path, got).text, "");
  EXPECT_TRUE(got == bytes) << "read " << got.size() << " of " << bytes.size() << " bytes";
  EXPECT_GE(s.count("ReadFile"), 75);
  EXPECT_EQ(s.openHandles(), Calls{});
}

TEST(ReadFilePromise, FileThatShrinksWhileReadGivesWhatIsLeft) {
  const std::string path = paths::join({scratch::folder("read-shrink"), "state.json"});
  const std::string bytes = scratch::pattern(100 * 1024);
  scratch::put(path, bytes);

  wraps::Session s(paths::parent(path));
  int reads = 0;
  hooks::ReadFile = [&](HANDLE f, LPVOID b, DWORD size, LPDWORD done, LPOVERLAPPED o) {
    if (++reads == 1) {
      // Another program truncates the file after its size was taken.
      HANDLE other = real::CreateFileW(wide(path).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
      LARGE_INTEGER at{};
      at.QuadPart = 10;
      SetFilePointerEx(other, at, nullptr, FILE_BEGIN);
      SetEndOfFile(other);
      real::CloseHandle(other);
    }
    if (reads > 100) {  // a reader that never sees the end: stop it here rather than hang
      SetLastError(ERROR_INVALID_FUNCTION);
      return FALSE;
    }
    return real::ReadFile(f, b, size, done, o);
  };
  std::string got;
  EXPECT_EQ(plat::readFile(path, got).text, "");
  EXPECT_TRUE(got == bytes.substr(0, 10)) << "got " << got.size() << " bytes, want the 10 left";
  EXPECT_EQ(s.openHandles(), Calls{});
}

// Each failure names its step and gives the system's code, which the
// simulator reads to tell a file that is not there from one it could not read.
TEST(ReadFilePromise, FailuresNameTheStepGiveTheCodeAndLeaveNoBytes) {
  const std::string folder = scratch::folder("read-fail");
  const std::string path = paths::join({folder, "state.json"});
  scratch::put(path, scratch::pattern(64 * 1024));
  HANDLE holder = INVALID_HANDLE_VALUE;
  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::string target;  // the path read
    DWORD code;
    const char* step;
  };
  const Row rows[] = {
      {"held open by another program with no sharing",
       [&] {
         holder = real::CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         ASSERT_NE(holder, INVALID_HANDLE_VALUE);
       },
       path, ERROR_SHARING_VIOLATION, "open"},
      {"not there", nullptr, paths::join({folder, "missing.json"}), ERROR_FILE_NOT_FOUND, "open"},
      {"its folder not there", nullptr, paths::join({folder, "no", "state.json"}), ERROR_PATH_NOT_FOUND, "open"},
      {"a folder", nullptr, folder, ERROR_ACCESS_DENIED, "open"},
      {"open refused", [] { hooks::CreateFileW = wraps::fail(INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED); }, path,
       ERROR_ACCESS_DENIED, "open"},
      {"size unknown", [] { hooks::GetFileInformationByHandle = wraps::fail(FALSE, ERROR_ACCESS_DENIED); }, path,
       ERROR_ACCESS_DENIED, "read"},
      {"larger than a read can hold",
       [] {
         hooks::GetFileInformationByHandle = [](HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
           const BOOL ok = real::GetFileInformationByHandle(h, info);
           info->nFileSizeHigh = 0;
           info->nFileSizeLow = 0x80000000u;
           return ok;
         };
       },
       path, ERROR_NOT_ENOUGH_MEMORY, "read"},
      {"read fails midway",
       [] {
         hooks::ReadFile = [calls = 0](HANDLE f, LPVOID b, DWORD size, LPDWORD done, LPOVERLAPPED o) mutable {
           if (++calls == 1) return real::ReadFile(f, b, std::min<DWORD>(size, 1000), done, o);
           SetLastError(ERROR_LOCK_VIOLATION);
           return FALSE;
         };
       },
       path, ERROR_LOCK_VIOLATION, "read"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    {
      wraps::Session s(folder);
      if (row.arrange) row.arrange();
      std::string got = "stale";
      const plat::Error err = plat::readFile(row.target, got);
      EXPECT_EQ(err.text, std::string(row.step) + " " + row.target + ": " + message(row.code));
      EXPECT_EQ(err.code, row.code);
      EXPECT_EQ(got, "");
      EXPECT_EQ(s.openHandles(), Calls{});
    }
    if (holder != INVALID_HANDLE_VALUE) real::CloseHandle(holder);
    holder = INVALID_HANDLE_VALUE;
  }
  // And 0 once it reads.
  std::string got;
  const plat::Error err = plat::readFile(path, got);
  EXPECT_EQ(err.text, "");
  EXPECT_EQ(err.code, 0u);
  EXPECT_EQ(got.size(), 64u * 1024);
}

// ---- writeFile -------------------------------------------------------------------

// A SetFileInformationByHandle hook that answers for renames only (the
// product renames its new file over the path through that call) and
// forwards every other class.
template <typename Rename>
auto onRename(Rename rename) {
  return [=](HANDLE file, FILE_INFO_BY_HANDLE_CLASS level, LPVOID info, DWORD size) mutable {
    if (level == FileRenameInfo) return rename(file, level, info, size);
    return real::SetFileInformationByHandle(file, level, info, size);
  };
}

TEST(WriteFilePromise, WrittenWholeThroughShortWritesFlushedThenRenamedThroughItsHandle) {
  const std::string path = paths::join({scratch::folder("write-short"), "Tindlewick.exe"});
  scratch::put(path, std::string(200 * 1024, 'x'));
  const std::string bytes = scratch::pattern(100 * 1024 + 1);

  wraps::Session s(paths::parent(path));
  hooks::WriteFile = cappedWrites(4096);
  EXPECT_EQ(plat::writeFile(path, bytes, 0755).text, "");
  EXPECT_TRUE(scratch::holds(path, bytes));
  EXPECT_FALSE(scratch::exists(path + ".tmp"));
  EXPECT_GE(s.count("WriteFile"), 25);
  // The path is only looked at; the bytes go to a new file, which is flushed,
  // then renamed through its own handle (never by a path), then closed.
  Calls steps = s.calls({"CreateFileW", "FlushFileBuffers", "SetFileInformationByHandle", "CloseHandle",
                         "MoveFileExW", "DeleteFileW"});
  EXPECT_EQ(steps, (Calls{"CreateFileW Tindlewick.exe", "CloseHandle Tindlewick.exe", "CreateFileW Tindlewick.exe.tmp",
                          "CreateFileW Tindlewick.exe.tmp", "FlushFileBuffers Tindlewick.exe.tmp",
                          "SetFileInformationByHandle Tindlewick.exe.tmp rename", "CloseHandle Tindlewick.exe.tmp"}));
  EXPECT_EQ(s.openHandles(), Calls{});
}

TEST(WriteFilePromise, StaleLongerTemporaryFromACrashNeverLeaks) {
  const std::string folder = scratch::folder("write-stale");
  const std::string path = paths::join({folder, "state.json"});
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "over an existing file" : "first write");
    scratch::remove(path);
    if (existing) scratch::put(path, "old");
    scratch::put(path + ".tmp", std::string(10000, 'X'));
    EXPECT_EQ(plat::writeFile(path, "{}", 0600).text, "");
    EXPECT_TRUE(scratch::holds(path, "{}"));
    EXPECT_FALSE(scratch::exists(path + ".tmp"));
  }
}

// A Sleep hook that adds up the pauses and sleeps for real.
struct Pauses {
  DWORD total = 0;
  std::function<void()> onPause;
  std::function<void(DWORD)> hook() {
    return [this](DWORD ms) {
      total += ms;
      if (onPause) onPause();
      real::Sleep(ms);
    };
  }
};

TEST(WriteFilePromise, RetriedWhileAnotherProgramHoldsTheFile) {
  const std::string folder = scratch::folder("write-retry");
  const std::string path = paths::join({folder, "state.json"});
  HANDLE holder = INVALID_HANDLE_VALUE;
  struct Row {
    const char* name;
    std::function<void(Pauses&)> arrange;
  };
  const Row rows[] = {
      {"rename: sharing violation, three times",
       [](Pauses&) {
         hooks::SetFileInformationByHandle =
             onRename(wraps::failFirst(3, FALSE, ERROR_SHARING_VIOLATION, real::SetFileInformationByHandle));
       }},
      {"rename: access denied, three times",
       [](Pauses&) {
         hooks::SetFileInformationByHandle =
             onRename(wraps::failFirst(3, FALSE, ERROR_ACCESS_DENIED, real::SetFileInformationByHandle));
       }},
      {"a real holder, sharing reads only, let go at the second pause",
       [&](Pauses& pauses) {
         holder = real::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
         ASSERT_NE(holder, INVALID_HANDLE_VALUE);
         pauses.onPause = [&, n = 0]() mutable {
           if (++n == 2) {
             real::CloseHandle(holder);
             holder = INVALID_HANDLE_VALUE;
           }
         };
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch::put(path, "old");
    Pauses pauses;
    std::string err;
    {
      wraps::Session s(folder);
      hooks::Sleep = pauses.hook();
      row.arrange(pauses);
      err = plat::writeFile(path, "new", 0600).text;
      // A pause between attempts, a few in all, and none once one succeeded.
      EXPECT_GE(s.count("Sleep"), 2);
      EXPECT_LE(s.count("Sleep"), 3);
      EXPECT_EQ(s.openHandles(), Calls{});
    }
    if (holder != INVALID_HANDLE_VALUE) real::CloseHandle(holder);
    holder = INVALID_HANDLE_VALUE;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(scratch::holds(path, "new"));
    EXPECT_FALSE(scratch::exists(path + ".tmp"));
  }
}

// Every failure names the step and the path asked for (never the temporary
// name), keeps the old file whole and removes the new one; a close that fails
// once the new file is in place is reported, and the new file stays.
TEST(WriteFilePromise, FailuresNameTheStepAndThePathAndKeepTheOldFile) {
  const std::string folder = scratch::folder("write-fail");
  const std::string path = paths::join({folder, "Uninstall.exe"});
  const std::string tmp = path + ".tmp";
  const std::string bytes = scratch::pattern(64 * 1024, 7);
  HANDLE holder = INVALID_HANDLE_VALUE;
  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::string error;
    std::string onDisk;
    bool paused;  // tried again for a while, with a bounded pause between
  };
  const Row rows[] = {
      {"held by another program, never let go",
       [&] {
         holder = real::CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
       },
       "open " + path + ": " + message(ERROR_SHARING_VIOLATION), "old", true},
      {"temporary file refused",
       [&] {
         hooks::CreateFileW = [&](LPCWSTR p, DWORD a, DWORD sh, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f,
                                  HANDLE t) {
           if (wide(tmp) == p && d == CREATE_NEW) {
             SetLastError(ERROR_ACCESS_DENIED);
             return INVALID_HANDLE_VALUE;
           }
           return real::CreateFileW(p, a, sh, sa, d, f, t);
         };
       },
       "open " + path + ": " + message(ERROR_ACCESS_DENIED), "old", false},
      {"disk full midway", [] { hooks::WriteFile = cappedWrites(4096, 8192, ERROR_DISK_FULL); },
       "write " + path + ": " + message(ERROR_DISK_FULL), "old", false},
      {"no progress",
       [] {
         hooks::WriteFile = [calls = 0](HANDLE, LPCVOID, DWORD, LPDWORD done, LPOVERLAPPED) mutable {
           if (done) *done = 0;
           if (++calls > 100) {  // a writer that keeps trying: stop it here rather than hang
             SetLastError(ERROR_INVALID_FUNCTION);
             return FALSE;
           }
           return TRUE;
         };
       },
       "write " + path + ": " + message(ERROR_WRITE_FAULT), "old", false},
      {"flush fails", [] { hooks::FlushFileBuffers = wraps::fail(FALSE, ERROR_DISK_FULL); },
       "flush " + path + ": " + message(ERROR_DISK_FULL), "old", false},
      {"rename fails for good", [] { hooks::SetFileInformationByHandle = onRename(wraps::fail(FALSE, ERROR_NOT_SAME_DEVICE)); },
       "rename " + path + ": " + message(ERROR_NOT_SAME_DEVICE), "old", false},
      {"rename: a sharing violation that never clears",
       [] { hooks::SetFileInformationByHandle = onRename(wraps::fail(FALSE, ERROR_SHARING_VIOLATION)); },
       "rename " + path + ": " + message(ERROR_SHARING_VIOLATION), "old", true},
      {"write and close fail: the first error",
       [] {
         hooks::WriteFile = wraps::fail(FALSE, ERROR_DISK_FULL);
         hooks::CloseHandle = failingClose(kNetNameDeleted);
       },
       "write " + path + ": " + message(ERROR_DISK_FULL), "old", false},
      {"close fails after the rename: reported, the new file in place",
       [] { hooks::CloseHandle = failingClose(kNetNameDeleted); }, "close " + path + ": " + message(kNetNameDeleted),
       bytes, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch::remove(tmp);
    scratch::put(path, "old");
    Pauses pauses;
    std::string err;
    {
      wraps::Session s(folder);
      hooks::Sleep = pauses.hook();
      row.arrange();
      err = plat::writeFile(path, bytes, 0600).text;
      if (row.paused) {
        // Long enough for a scanner to let go; short enough not to stall a save at close.
        EXPECT_GE(s.count("Sleep"), 3);
        EXPECT_GE(pauses.total, 50u);
        EXPECT_LE(pauses.total, 2000u);
      } else {
        EXPECT_EQ(s.count("Sleep"), 0);
      }
      EXPECT_EQ(s.openHandles(), Calls{});
    }
    if (holder != INVALID_HANDLE_VALUE) real::CloseHandle(holder);
    holder = INVALID_HANDLE_VALUE;
    EXPECT_EQ(err, row.error);
    EXPECT_TRUE(scratch::holds(path, row.onDisk));
    EXPECT_FALSE(scratch::exists(tmp)) << "the temporary file is left behind";
  }
}

// ---- deleteFile ------------------------------------------------------------------

TEST(DeleteFilePromise, ReadOnlyMarkClearedBeforeTheDelete) {
  const std::string path = paths::join({scratch::folder("delete-ro"), "Tindlewick.cmd"});
  scratch::put(path, "x");
  wraps::real::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  wraps::Session s(paths::parent(path));
  DWORD set = 0xFFFFFFFF;
  hooks::SetFileInformationByHandle = [&](HANDLE h, FILE_INFO_BY_HANDLE_CLASS level, LPVOID info, DWORD size) {
    if (level == FileBasicInfo) set = static_cast<FILE_BASIC_INFO*>(info)->FileAttributes;
    return real::SetFileInformationByHandle(h, level, info, size);
  };
  EXPECT_EQ(plat::deleteFile(path).code, 0u);
  EXPECT_FALSE(scratch::exists(path));
  // Both through the one handle opened for the delete, the mark first.
  const Calls steps = s.calls({"SetFileInformationByHandle", "DeleteFileW", "SetFileAttributesW"});
  EXPECT_EQ(steps, (Calls{"SetFileInformationByHandle Tindlewick.cmd basic",
                          "SetFileInformationByHandle Tindlewick.cmd disposition"}));
  EXPECT_EQ(set & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(s.openHandles(), Calls{});
}

// The read-only mark taken off whatever else the file carries: attributes of
// 0 would leave them as they are, so a file marked read-only and nothing
// else is set to "normal". Wine gives every file the archive mark; Windows
// answers the read-only mark alone for a file without it.
TEST(DeleteFilePromise, ReadOnlyMarkClearedWhateverElseTheFileCarries) {
  struct Row {
    const char* name;
    DWORD answered;  // the file's attributes, as the system answers them
    DWORD set;       // the attributes set before the delete
  };
  const Row rows[] = {
      {"read-only alone", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_NORMAL},
      {"read-only and archive", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
      {"read-only, hidden and system", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = paths::join({scratch::folder("delete-ro-only"), "state.json"});
    scratch::put(path, "x");
    wraps::real::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY);
    wraps::Session s(paths::parent(path));
    hooks::GetFileInformationByHandle = [&](HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
      const BOOL ok = real::GetFileInformationByHandle(h, info);
      if (ok) info->dwFileAttributes = row.answered;
      return ok;
    };
    std::vector<DWORD> set;
    hooks::SetFileInformationByHandle = [&](HANDLE h, FILE_INFO_BY_HANDLE_CLASS level, LPVOID info, DWORD size) {
      if (level == FileBasicInfo) set.push_back(static_cast<FILE_BASIC_INFO*>(info)->FileAttributes);
      return real::SetFileInformationByHandle(h, level, info, size);
    };
    EXPECT_EQ(plat::deleteFile(path).code, 0u);
    EXPECT_FALSE(scratch::exists(path));
    EXPECT_EQ(set, std::vector<DWORD>{row.set});
    EXPECT_EQ(s.openHandles(), Calls{});
  }
}

// The codes the uninstall branches on: gone already, or in use (the simulator
// still running, another program holding the file), or not a file at all.
TEST(DeleteFilePromise, FailuresReturnTheSystemsCode) {
  const std::string folder = scratch::folder("delete-fail");
  const std::string path = paths::join({folder, "state.json"});
  std::string self;
  ASSERT_EQ(plat::exePath(self).text, "");
  HANDLE holder = INVALID_HANDLE_VALUE;
  std::unique_ptr<probe::Running> running;
  struct Row {
    const char* name;
    std::function<std::string()> arrange;  // the path to delete
    std::uint32_t code;
    bool stays;
  };
  const Row rows[] = {
      {"missing", [&] { return path; }, ERROR_FILE_NOT_FOUND, false},
      {"its folder missing", [&] { return paths::join({folder, "no", "state.json"}); }, ERROR_PATH_NOT_FOUND, false},
      {"held open by a program that does not share deletion",
       [&] {
         scratch::put(path, "x");
         holder = real::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
         EXPECT_NE(holder, INVALID_HANDLE_VALUE);
         return path;
       },
       ERROR_SHARING_VIOLATION, true},
      {"a folder", [&] { return scratch::folder("delete-fail\\Tindlewick"); }, ERROR_ACCESS_DENIED, true},
      {"a running program's file",
       [&] {
         const std::string program = paths::join({folder, "running", "Tindlewick.exe"});
         running = std::make_unique<probe::Running>(program);
         EXPECT_TRUE(running->running());
         return program;
       },
       ERROR_ACCESS_DENIED, true},
      {"this program's own file", [&] { return self; }, ERROR_ACCESS_DENIED, true},
      {"refused, as the system says",
       [&] {
         scratch::put(path, "x");
         hooks::SetFileInformationByHandle = wraps::fail(FALSE, ERROR_LOCK_VIOLATION);
         return path;
       },
       ERROR_LOCK_VIOLATION, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch::remove(path);
    std::string target;
    std::uint32_t code = 0;
    {
      wraps::Session s(folder);
      target = row.arrange();
      code = plat::deleteFile(target).code;
      for (const std::string& left : s.openHandles()) EXPECT_NE(left.rfind("file ", 0), 0u) << left << " left open";
    }
    if (holder != INVALID_HANDLE_VALUE) real::CloseHandle(holder);
    holder = INVALID_HANDLE_VALUE;
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(scratch::exists(target), row.stays);
    running.reset();
  }
}

// ---- makeDirs --------------------------------------------------------------------

TEST(MakeDirsPromise, CreatesWhatIsMissingAndReportsWhatStandsInTheWay) {
  const std::string folder = scratch::folder("mkdir");
  const std::string existing = paths::join({folder, "existing"});
  scratch::folder("mkdir\\existing");
  const std::string blocker = paths::join({folder, "blocker"});
  scratch::put(blocker, "a file");
  const std::string raced = paths::join({folder, "raced", "inner"});
  const std::string denied = paths::join({folder, "denied", "inner"});

  struct Row {
    const char* name;
    std::string path;
    std::function<void()> arrange;
    std::string error;
    Calls creates;  // CreateDirectoryW calls, paths below the case folder
  };
  const Row rows[] = {
      {"an existing folder", existing, nullptr, "", {}},
      {"missing parents, outermost first", paths::join({folder, "a", "b", "c"}), nullptr, "",
       {"CreateDirectoryW a", "CreateDirectoryW a\\b", "CreateDirectoryW a\\b\\c"}},
      {"a file in the way", paths::join({blocker, "Tindlewick"}), nullptr,
       "mkdir " + paths::join({blocker, "Tindlewick"}) + ": " + message(ERROR_PATH_NOT_FOUND), {}},
      {"a file at the path", blocker, nullptr, "mkdir " + blocker + ": " + message(ERROR_PATH_NOT_FOUND), {}},
      {"made by another program between the look and the create", raced,
       [&] {
         hooks::CreateDirectoryW = [&](LPCWSTR p, LPSECURITY_ATTRIBUTES sa) {
           real::CreateDirectoryW(p, sa);  // the other program is first
           return real::CreateDirectoryW(p, sa);
         };
       },
       "", {"CreateDirectoryW raced", "CreateDirectoryW raced\\inner"}},
      {"access denied: the error names the whole path", denied,
       [] { hooks::CreateDirectoryW = wraps::fail(FALSE, ERROR_ACCESS_DENIED); },
       "mkdir " + denied + ": " + message(ERROR_ACCESS_DENIED), {"CreateDirectoryW denied"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wraps::Session s(folder);
    if (row.arrange) row.arrange();
    EXPECT_EQ(plat::makeDirs(row.path, 0755).text, row.error);
    EXPECT_EQ(s.calls({"CreateDirectoryW"}), row.creates);
    if (row.error.empty()) {
      EXPECT_NE(real::GetFileAttributesW(wide(row.path).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    }
  }
  EXPECT_TRUE(scratch::holds(blocker, "a file"));
}

// A share on a server that the hooks make up: the server and the share
// cannot be created or looked at as folders (as on Windows, where they are no
// folders of the file system); below the share, folders come and go.
struct MadeUpShare {
  std::vector<std::wstring> folders{L"\\\\tw-server\\share"};
  bool has(const std::wstring& p) const { return std::find(folders.begin(), folders.end(), p) != folders.end(); }
  void install() {
    hooks::GetFileAttributesW = [this](LPCWSTR p) {
      if (has(p)) return static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
      SetLastError(std::wstring(p) == L"\\\\tw-server" ? ERROR_BAD_NETPATH : ERROR_FILE_NOT_FOUND);
      return INVALID_FILE_ATTRIBUTES;
    };
    hooks::CreateDirectoryW = [this](LPCWSTR p, LPSECURITY_ATTRIBUTES) {
      const std::wstring path = p;
      const std::wstring parent = path.substr(0, path.rfind(L'\\'));
      if (path == L"\\\\tw-server" || path == L"\\\\tw-server\\share") {
        SetLastError(ERROR_BAD_NETPATH);
        return FALSE;
      }
      if (has(path)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
      }
      if (!has(parent)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
      }
      folders.push_back(path);
      return TRUE;
    };
  }
};

TEST(MakeDirsPromise, UncPrefixIsTakenAsTheVolume) {
  struct Row {
    std::string path;
    Calls creates;
  };
  const Row rows[] = {
      {"\\\\tw-server\\share\\Users\\me\\Tindlewick",
       {"CreateDirectoryW \\\\tw-server\\share\\Users", "CreateDirectoryW \\\\tw-server\\share\\Users\\me",
        "CreateDirectoryW \\\\tw-server\\share\\Users\\me\\Tindlewick"}},
      {"\\\\tw-server\\share\\", {}},
      {"\\\\tw-server\\share", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    MadeUpShare share;
    wraps::Session s;
    share.install();
    EXPECT_EQ(plat::makeDirs(row.path, 0755).text, "");
    EXPECT_EQ(s.calls({"CreateDirectoryW"}), row.creates);
    for (const std::string& call : s.calls({"GetFileAttributesW", "CreateDirectoryW"})) {
      EXPECT_NE(call.find("\\\\tw-server\\share\\"), std::string::npos) << "looked at the volume itself: " << call;
    }
  }
}

TEST(MakeDirsPromise, ExtendedLengthPrefixOnTheRealFileSystem) {
  const std::string nested = "\\\\?\\" + paths::join({scratch::folder("mkdir-extended"), "x", "y"});
  EXPECT_EQ(plat::makeDirs(nested, 0755).text, "");
  EXPECT_NE(real::GetFileAttributesW(wide(nested).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
