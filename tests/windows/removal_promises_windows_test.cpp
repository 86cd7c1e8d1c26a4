// The promises of platform/platform.h for movePath, removeDir,
// pathExists, pathKind, tryOpenForWriting, systemDir, setCurrentDir, fullPath
// and tempDir, the steps the uninstall (and the setting aside of an unusable
// state file) is made of, held by the real
// files_windows.cpp and system_windows.cpp: the codes the real system gives
// (a running program, a file held open, a folder that is not empty), the
// codes a row injects passed through as they are, and GetTempPathW's answers
// at every length around the first buffer size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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
using Codes = std::vector<std::uint32_t>;
namespace hooks = wraps::hooks;
namespace real = wraps::real;

// ---- movePath ------------------------------------------------------------------

TEST(MovePathPromise, APlainRenameThatNeverReplacesAndPassesTheCodeOn) {
  const std::string folder = scratch::folder("move");
  const std::string from = paths::join({folder, "Uninstall.exe"});
  const std::string to = paths::join({folder, "Tindlewick-uninstall-0123456789abcdef.exe"});
  HANDLE holder = INVALID_HANDLE_VALUE;
  std::unique_ptr<probe::Running> running;
  struct Row {
    const char* name;
    std::function<void()> arrange;  // from holds "from" unless it says otherwise
    DWORD inject;                   // the system's answer to the rename through the handle; 0: the real one
    Codes codes;                    // what movePath may return
    const char* fromAfter;          // contents, or "<missing>"
    const char* toAfter;
  };
  const Row rows[] = {
      {"a file, within its folder", nullptr, 0, {0}, "<missing>", "from"},
      {"onto an existing file", [&] { scratch::put(to, "to"); }, 0, {ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS},
       "from", "to"},
      // A name taken by a folder is taken all the same (the simulator's kept
      // state files go on to the next name).
      {"onto an existing folder", [&] { scratch::folder("move\\Tindlewick-uninstall-0123456789abcdef.exe"); }, 0,
       {ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS}, "from", nullptr},
      {"a running program's file",
       [&] {
         scratch::remove(from);
         running = std::make_unique<probe::Running>(from);
         ASSERT_TRUE(running->running());
       },
       0, {0}, "<missing>", nullptr},
      {"a file held open by a program that does not share deletion",
       [&] {
         holder = real::CreateFileW(wide(from).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
       },
       0, {ERROR_SHARING_VIOLATION}, "from", "<missing>"},
      {"nothing to move", [&] { scratch::remove(from); }, 0, {ERROR_FILE_NOT_FOUND}, "<missing>", "<missing>"},
      {"another volume", nullptr, ERROR_NOT_SAME_DEVICE, {ERROR_NOT_SAME_DEVICE}, "from", "<missing>"},
      {"refused", nullptr, ERROR_ACCESS_DENIED, {ERROR_ACCESS_DENIED}, "from", "<missing>"},
      {"held, as the system says", nullptr, ERROR_SHARING_VIOLATION, {ERROR_SHARING_VIOLATION}, "from", "<missing>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch::remove(to);
    real::RemoveDirectoryW(wide(to).c_str());
    scratch::put(from, "from");
    if (row.arrange) row.arrange();
    std::uint32_t code = 0;
    {
      wraps::Session s(folder);
      hooks::SetFileInformationByHandle = [&](HANDLE h, FILE_INFO_BY_HANDLE_CLASS level, LPVOID info, DWORD size) {
        if (level == FileRenameInfo && row.inject != 0) {
          SetLastError(row.inject);
          return FALSE;
        }
        return real::SetFileInformationByHandle(h, level, info, size);
      };
      code = plat::movePath(from, to).code;
      // At most one rename, through the handle that was checked; no path-based
      // rename, no copy, no retry; nothing left open.
      EXPECT_EQ(s.count("MoveFileExW"), 0);
      const Calls sets = s.calls({"SetFileInformationByHandle"});
      EXPECT_LE(std::count(sets.begin(), sets.end(), "SetFileInformationByHandle Uninstall.exe rename"), 1);
      for (const std::string& left : s.openHandles()) EXPECT_NE(left.rfind("file ", 0), 0u) << left << " left open";
    }
    if (holder != INVALID_HANDLE_VALUE) real::CloseHandle(holder);
    holder = INVALID_HANDLE_VALUE;
    EXPECT_NE(std::find(row.codes.begin(), row.codes.end(), code), row.codes.end()) << "code " << code;
    EXPECT_EQ(scratch::contents(from), row.fromAfter);
    if (row.toAfter != nullptr) {
      EXPECT_EQ(scratch::contents(to), row.toAfter);
    } else {
      EXPECT_TRUE(scratch::exists(to));
    }
    running.reset();
  }
}

// Only files are moved: the simulator moves aside a state file, the
// uninstall its own program.
TEST(MovePathPromise, AFolderIsNotMoved) {
  const std::string folder = scratch::folder("move-folder");
  const std::string from = scratch::folder("move-folder\\Tindlewick");
  scratch::put(paths::join({from, "notes.txt"}), "mine");
  const std::string to = paths::join({folder, "Tindlewick-old"});
  EXPECT_EQ(plat::movePath(from, to).code, static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(scratch::holds(paths::join({from, "notes.txt"}), "mine"));
  EXPECT_FALSE(scratch::exists(to));
}

// ---- removeDir -----------------------------------------------------------------

TEST(RemoveDirPromise, OnlyAnEmptyFolderNeverItsContent) {
  const std::string folder = scratch::folder("rmdir");
  const std::string target = paths::join({folder, "Tindlewick"});
  struct Row {
    const char* name;
    std::string path;
    std::function<std::string()> arrange;  // what must survive, "" for nothing
    DWORD inject;                          // the system's answer; 0: the real one
    std::uint32_t code;
    bool stays;
  };
  const auto makeTarget = [&] { scratch::folder("rmdir\\Tindlewick"); };
  const Row rows[] = {
      {"empty", target, [&] { makeTarget(); return std::string(); }, 0, 0, false},
      {"holding a user's file", target,
       [&] {
         makeTarget();
         const std::string file = paths::join({target, "my notes.txt"});
         scratch::put(file, "mine");
         return file;
       },
       0, ERROR_DIR_NOT_EMPTY, true},
      {"holding a read-only hidden file", target,
       [&] {
         makeTarget();
         const std::string file = paths::join({target, "desktop.ini"});
         scratch::put(file, "mine");
         real::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
         return file;
       },
       0, ERROR_DIR_NOT_EMPTY, true},
      {"holding an empty folder", target,
       [&] {
         makeTarget();
         return scratch::folder("rmdir\\Tindlewick\\logs");
       },
       0, ERROR_DIR_NOT_EMPTY, true},
      {"missing", paths::join({folder, "missing"}), [] { return std::string(); }, 0, ERROR_FILE_NOT_FOUND, false},
      {"its parent missing", paths::join({folder, "no", "Tindlewick"}), [] { return std::string(); }, 0,
       ERROR_PATH_NOT_FOUND, false},
      {"a file", paths::join({folder, "a file"}),
       [&] {
         scratch::put(paths::join({folder, "a file"}), "mine");
         return paths::join({folder, "a file"});
       },
       0, ERROR_DIRECTORY, true},
      {"in use, as the system says", target, [&] { makeTarget(); return std::string(); }, ERROR_SHARING_VIOLATION,
       ERROR_SHARING_VIOLATION, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string survivor = row.arrange();
    std::uint32_t code = 0;
    {
      wraps::Session s(folder);
      if (row.inject != 0) hooks::RemoveDirectoryW = wraps::fail(FALSE, row.inject);
      code = plat::removeDir(row.path).code;
      // One removal of the folder itself: nothing inside it is touched.
      EXPECT_EQ(s.calls(), Calls{"RemoveDirectoryW " + row.path.substr(folder.size() + 1)});
    }
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(scratch::exists(row.path), row.stays);
    if (!survivor.empty()) {
      EXPECT_TRUE(scratch::exists(survivor)) << survivor << " was removed";
    }
    // Cleared for the next row, past the product.
    if (!survivor.empty()) {
      real::SetFileAttributesW(wide(survivor).c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!real::DeleteFileW(wide(survivor).c_str())) real::RemoveDirectoryW(wide(survivor).c_str());
    }
    real::RemoveDirectoryW(wide(target).c_str());
  }
}

// ---- pathExists ----------------------------------------------------------------

TEST(PathExistsPromise, OnlyNotFoundCountsAsAbsent) {
  const std::string folder = scratch::folder("exists");
  const std::string file = paths::join({folder, "state.json"});
  scratch::put(file, "{}");
  const std::string missing = paths::join({folder, "state.json.tmp"});
  struct Row {
    const char* name;
    std::string path;
    DWORD inject;  // the attribute query's failure; 0: the real answer
    bool exists;
  };
  const Row rows[] = {
      {"a file", file, 0, true},
      {"a folder", folder, 0, true},
      {"a missing file", missing, 0, false},
      {"a missing folder on the way", paths::join({folder, "no", "state.json"}), 0, false},
      {"not found, as the system says", file, ERROR_FILE_NOT_FOUND, false},
      {"path not found, as the system says", file, ERROR_PATH_NOT_FOUND, false},
      {"access denied", missing, ERROR_ACCESS_DENIED, true},
      {"held by another program", missing, ERROR_SHARING_VIOLATION, true},
      {"a drive that is not ready", missing, ERROR_NOT_READY, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wraps::Session s(folder);
    if (row.inject != 0) hooks::GetFileAttributesW = wraps::fail(INVALID_FILE_ATTRIBUTES, row.inject);
    // A not-found left over from an earlier call must not count.
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(plat::pathExists(row.path), row.exists);
    EXPECT_EQ(s.count("GetFileAttributesW"), 1);
  }
}

// ---- pathKind ------------------------------------------------------------------

TEST(PathKindPromise, TheLinkItselfNotWhatItPointsTo) {
  const std::string folder = scratch::folder("kind");
  const std::string file = paths::join({folder, "Tindlewick.exe"});
  scratch::put(file, "image");
  const std::string sub = scratch::folder("kind\\Tindlewick");
  struct Row {
    const char* name;
    std::string path;
    DWORD attributes;  // the system's answer; 0: the real one
    DWORD error;       // the attribute query's failure instead
    plat::PathKind kind;
  };
  const Row rows[] = {
      {"a file", file, 0, 0, plat::PathKind::file},
      {"a folder", sub, 0, 0, plat::PathKind::folder},
      {"a missing file", paths::join({folder, "state.json"}), 0, 0, plat::PathKind::missing},
      {"a missing folder on the way", paths::join({folder, "no", "state.json"}), 0, 0, plat::PathKind::missing},
      {"a read-only hidden file", file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, 0,
       plat::PathKind::file},
      {"a junction or a symbolic link to a folder", sub, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0,
       plat::PathKind::link},
      {"a symbolic link to a file", file, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, 0,
       plat::PathKind::link},
      {"not found, as the system says", file, 0, ERROR_FILE_NOT_FOUND, plat::PathKind::missing},
      {"path not found, as the system says", file, 0, ERROR_PATH_NOT_FOUND, plat::PathKind::missing},
      {"access denied", file, 0, ERROR_ACCESS_DENIED, plat::PathKind::unknown},
      {"a drive that is not ready", file, 0, ERROR_NOT_READY, plat::PathKind::unknown},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wraps::Session s(folder);
    if (row.error != 0) hooks::GetFileAttributesW = wraps::fail(INVALID_FILE_ATTRIBUTES, row.error);
    if (row.attributes != 0) hooks::GetFileAttributesW = [&](LPCWSTR) { return row.attributes; };
    SetLastError(ERROR_FILE_NOT_FOUND);  // left over from an earlier call: must not count
    EXPECT_EQ(plat::pathKind(row.path), row.kind);
    EXPECT_EQ(s.calls(), Calls{"GetFileAttributesW " + row.path.substr(folder.size() + 1)});
  }
}

// ---- tryOpenForWriting ------------------------------------------------------------

// A running program's file and a protected file both refuse deletion with
// access denied; opening for writing tells them apart, and changes nothing.
TEST(TryOpenForWritingPromise, TellsAFileInUseFromAProtectedOne) {
  const std::string folder = scratch::folder("writable");
  const std::string file = paths::join({folder, "Tindlewick.exe"});
  HANDLE holder = INVALID_HANDLE_VALUE;
  std::unique_ptr<probe::Running> running;
  struct Row {
    const char* name;
    std::function<void()> arrange;  // file holds "image" unless it says otherwise
    std::string path;
    DWORD inject;                   // the system's answer to the open; 0: the real one
    Codes codes;                    // what it may return
  };
  const Row rows[] = {
      {"a plain file", nullptr, file, 0, {0}},
      {"a running program's file",
       [&] {
         scratch::remove(file);
         running = std::make_unique<probe::Running>(file);
         ASSERT_TRUE(running->running());
       },
       file, 0, {ERROR_SHARING_VIOLATION}},
      {"a file held open by a program that shares reading only",
       [&] {
         holder = real::CreateFileW(wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
       },
       file, 0, {ERROR_SHARING_VIOLATION}},
      // Windows refuses; Wine run as root (as here) opens it all the same.
      {"a read-only file", [&] { real::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY); }, file, 0,
       {ERROR_ACCESS_DENIED, 0}},
      {"a folder", nullptr, scratch::folder("writable\\sub"), 0, {ERROR_ACCESS_DENIED}},
      {"nothing there", nullptr, paths::join({folder, "state.json"}), 0, {ERROR_FILE_NOT_FOUND}},
      {"rights that forbid writing, as the system says", nullptr, file, ERROR_ACCESS_DENIED, {ERROR_ACCESS_DENIED}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    real::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_NORMAL);
    scratch::put(file, "image");
    if (row.arrange) row.arrange();
    const std::string before = scratch::contents(file);
    std::vector<DWORD> access, share, disposition;
    std::uint32_t code = 0;
    {
      wraps::Session s(folder);
      hooks::CreateFileW = [&](LPCWSTR p, DWORD a, DWORD sh, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f, HANDLE t) {
        access.push_back(a);
        share.push_back(sh);
        disposition.push_back(d);
        if (row.inject == 0) return real::CreateFileW(p, a, sh, sa, d, f, t);
        SetLastError(row.inject);
        return INVALID_HANDLE_VALUE;
      };
      code = plat::tryOpenForWriting(row.path).code;
      const std::string name = row.path.substr(folder.size() + 1);
      const Calls expected =
          code == 0 ? Calls{"CreateFileW " + name, "CloseHandle " + name} : Calls{"CreateFileW " + name};
      EXPECT_EQ(s.calls({"CreateFileW", "CloseHandle"}), expected);
    }
    if (holder != INVALID_HANDLE_VALUE) real::CloseHandle(holder);
    holder = INVALID_HANDLE_VALUE;
    EXPECT_NE(std::find(row.codes.begin(), row.codes.end(), code), row.codes.end()) << "code " << code;
    // Shared with everyone, never created or truncated.
    EXPECT_EQ(access, std::vector<DWORD>{GENERIC_WRITE});
    EXPECT_EQ(share, std::vector<DWORD>{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE});
    EXPECT_EQ(disposition, std::vector<DWORD>{OPEN_EXISTING});
    EXPECT_EQ(scratch::contents(file), before);
    running.reset();
  }
}

// ---- systemDir and setCurrentDir ---------------------------------------------------

std::wstring currentDir() {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
  return std::wstring(buffer, n < MAX_PATH ? n : 0);
}

TEST(CurrentDirPromise, TheFolderLeftCanBeRemoved) {
  const std::wstring before = currentDir();
  scratch::folder("cwd");
  const std::string target = scratch::folder("cwd\\Tindlewick");
  ASSERT_TRUE(real::SetCurrentDirectoryW(wide(target).c_str()));
  // A process's current directory cannot be removed, as Windows has it.
  EXPECT_EQ(plat::removeDir(target).code, static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION));
  std::string system;
  std::uint32_t code = 1;
  {
    wraps::Session s;
    EXPECT_EQ(plat::systemDir(system).text, "");
    code = plat::setCurrentDir(system).code;
    EXPECT_EQ(s.calls(), (Calls{"GetSystemDirectoryW", "SetCurrentDirectoryW " + system}));
  }
  EXPECT_EQ(code, 0u);
  wchar_t expected[MAX_PATH];
  const UINT n = GetSystemDirectoryW(expected, MAX_PATH);
  EXPECT_EQ(system, scratch::narrow(std::wstring(expected, n)));
  EXPECT_EQ(lstrcmpiW(currentDir().c_str(), expected), 0) << scratch::narrow(currentDir());
  EXPECT_EQ(plat::removeDir(target).code, 0u);
  EXPECT_FALSE(scratch::exists(target));
  real::SetCurrentDirectoryW(before.c_str());
}

TEST(CurrentDirPromise, RefusalsLeaveItWhereItWas) {
  const std::string folder = scratch::folder("cwd-refused");
  const std::string file = paths::join({folder, "a file"});
  scratch::put(file, "mine");
  struct Row {
    const char* name;
    std::string path;
    DWORD inject;  // the system's answer; 0: the real one
    Codes codes;
  };
  const Row rows[] = {
      {"a missing folder", paths::join({folder, "missing"}), 0, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}},
      {"a file", file, 0, {ERROR_DIRECTORY}},
      {"refused, as the system says", folder, ERROR_ACCESS_DENIED, {ERROR_ACCESS_DENIED}},
  };
  const std::wstring before = currentDir();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wraps::Session s;
    if (row.inject != 0) hooks::SetCurrentDirectoryW = wraps::fail(FALSE, row.inject);
    const std::uint32_t code = plat::setCurrentDir(row.path).code;
    EXPECT_NE(std::find(row.codes.begin(), row.codes.end(), code), row.codes.end()) << "code " << code;
    EXPECT_EQ(currentDir(), before);
  }
}

// A path of exactly `units` UTF-16 units, with a non-ASCII letter in it.
std::wstring pathOfLength(std::size_t units) {
  std::wstring p = L"C:\\Users\\J\u00f6rg\\AppData\\Local\\Tindlewick\\";
  while (p.size() < units) p += (p.size() % 50 == 49) ? L'\\' : static_cast<wchar_t>(L'a' + p.size() % 26);
  p.resize(units);
  if (p.back() == L'\\') p.back() = L'x';
  return p;
}

// GetSystemDirectoryW and GetFullPathNameW answer a buffer that is too small
// with the size the path needs, its NUL counted.
TEST(SystemDirAndFullPathPromise, AnswersAtEveryLengthAroundTheFirstBuffer) {
  for (const std::size_t units : {3u, 258u, 259u, 260u, 261u, 300u, 32766u}) {
    SCOPED_TRACE(std::to_string(units) + " units");
    const std::wstring path = pathOfLength(units);
    std::vector<DWORD> sizes;
    const auto answer = [&](LPWSTR buffer, DWORD size) {
      sizes.push_back(size);
      if (sizes.size() > 10) {  // a caller that keeps asking: stop it here rather than hang
        SetLastError(ERROR_INVALID_FUNCTION);
        return DWORD{0};
      }
      if (path.size() < size) {
        std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        return static_cast<DWORD>(path.size());
      }
      return static_cast<DWORD>(path.size() + 1);
    };
    {
      wraps::Session s;
      hooks::GetSystemDirectoryW = [&](LPWSTR buffer, UINT size) { return static_cast<UINT>(answer(buffer, size)); };
      std::string got;
      EXPECT_EQ(plat::systemDir(got).text, "");
      EXPECT_EQ(got, scratch::narrow(path));
      ASSERT_FALSE(sizes.empty());
      EXPECT_EQ(sizes[0], static_cast<DWORD>(MAX_PATH));
      EXPECT_EQ(sizes.size(), units < MAX_PATH ? 1u : 2u);
    }
    sizes.clear();
    {
      wraps::Session s;
      hooks::GetFullPathNameW = [&](LPCWSTR, DWORD size, LPWSTR buffer, LPWSTR*) { return answer(buffer, size); };
      std::string got;
      EXPECT_EQ(plat::fullPath("Tindlewick", got).text, "");
      EXPECT_EQ(got, scratch::narrow(path));
      ASSERT_FALSE(sizes.empty());
      EXPECT_EQ(sizes[0], static_cast<DWORD>(MAX_PATH));
      EXPECT_EQ(sizes.size(), units < MAX_PATH ? 1u : 2u);
    }
  }
}

TEST(SystemDirAndFullPathPromise, FullPathResolvesAgainstTheCurrentDirectory) {
  const std::wstring before = currentDir();
  const std::string folder = scratch::folder("full");
  ASSERT_TRUE(real::SetCurrentDirectoryW(wide(folder).c_str()));
  std::string got;
  EXPECT_EQ(plat::fullPath("AppData\\Local\\..\\Local\\Tindlewick", got).text, "");
  EXPECT_EQ(got, paths::join({folder, "AppData", "Local", "Tindlewick"}));
  // Longer than MAX_PATH: the answer is the whole path, not a cut one.
  const std::string deep = std::string(150, 'a') + "\\" + std::string(150, 'b');
  EXPECT_EQ(plat::fullPath(deep, got).text, "");
  EXPECT_EQ(got, paths::join({folder, deep}));
  EXPECT_EQ(plat::fullPath("D:\\Data\\.\\Tindlewick", got).text, "");
  EXPECT_EQ(got, "D:\\Data\\Tindlewick");
  real::SetCurrentDirectoryW(before.c_str());
}

TEST(SystemDirAndFullPathPromise, FailuresNamed) {
  {
    wraps::Session s;
    hooks::GetSystemDirectoryW = wraps::fail(UINT{0}, ERROR_NOT_ENOUGH_MEMORY);
    std::string got = "unchanged";
    EXPECT_EQ(plat::systemDir(got).text, "GetSystemDirectoryW: " + message(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(got, "unchanged");
  }
  {
    wraps::Session s;
    hooks::GetSystemDirectoryW = [](LPWSTR, UINT size) { return size + 10; };  // never fits
    std::string got;
    EXPECT_EQ(plat::systemDir(got).text, "GetSystemDirectoryW: " + message(ERROR_INSUFFICIENT_BUFFER));
  }
  {
    wraps::Session s;
    hooks::GetFullPathNameW = wraps::fail(DWORD{0}, ERROR_INVALID_NAME);
    std::string got = "unchanged";
    EXPECT_EQ(plat::fullPath("Local", got).text, "GetFullPathNameW Local: " + message(ERROR_INVALID_NAME));
    EXPECT_EQ(got, "unchanged");
  }
}

// ---- tempDir -------------------------------------------------------------------

// The first buffer: room for the longest answer Windows documents (MAX_PATH + 1
// units) and its NUL.
constexpr std::size_t kFirstBuffer = MAX_PATH + 2;

// A temporary folder's path of exactly `units` UTF-16 units, ending in a
// backslash, with a non-ASCII letter in it.
std::wstring tempOfLength(std::size_t units) {
  std::wstring p = L"C:\\Users\\J\u00f6rg\\AppData\\Local\\Temp\\";
  while (p.size() < units) p += (p.size() % 50 == 49) ? L'\\' : static_cast<wchar_t>(L'a' + p.size() % 26);
  p.resize(units);
  p.back() = L'\\';
  return p;
}

TEST(TempDirPromise, AnswersAtEveryLengthAroundTheFirstBuffer) {
  // A buffer that is too small is cleared and answered with the size the
  // path needs. Windows and Wine count its NUL in; the documentation leaves
  // that open, and without it a path as long as the buffer answers exactly
  // the buffer's size: that answer must not be taken as the path.
  for (const bool answersLength : {false, true}) {
    for (const std::size_t units : {3u, 259u, 260u, 261u, 262u, 263u, 264u, 300u, 523u, 524u, 525u, 32766u}) {
      SCOPED_TRACE(std::to_string(units) + (answersLength ? " units, answered without the NUL" : " units"));
      const std::wstring path = tempOfLength(units);
      std::vector<DWORD> sizes;
      wraps::Session s;
      hooks::GetTempPathW = [&](DWORD size, LPWSTR buffer) {
        sizes.push_back(size);
        if (sizes.size() > 10) {  // a caller that keeps asking: stop it here rather than hang
          SetLastError(ERROR_INVALID_FUNCTION);
          return DWORD{0};
        }
        if (path.size() < size) {
          std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
          return static_cast<DWORD>(path.size());
        }
        std::memset(buffer, 0, size * sizeof(wchar_t));
        return static_cast<DWORD>(answersLength ? path.size() : path.size() + 1);
      };
      std::string got;
      EXPECT_EQ(plat::tempDir(got).text, "");
      EXPECT_EQ(got, scratch::narrow(path));
      // The first buffer, then, when that was too small, one of the size asked.
      ASSERT_FALSE(sizes.empty());
      EXPECT_EQ(sizes[0], kFirstBuffer);
      EXPECT_EQ(sizes.size(), units < kFirstBuffer ? 1u : 2u);
    }
  }
}

TEST(TempDirPromise, FailuresNamed) {
  struct Row {
    const char* name;
    std::function<DWORD(DWORD, LPWSTR)> answer;
    std::string error;
  };
  const Row rows[] = {
      {"refused", wraps::fail(DWORD{0}, ERROR_FILENAME_EXCED_RANGE),
       "GetTempPathW: " + message(ERROR_FILENAME_EXCED_RANGE)},
      // Set anew by another thread between each two calls, longer each time.
      {"never fits", [](DWORD size, LPWSTR) { return size + 10; },
       "GetTempPathW: " + message(ERROR_INSUFFICIENT_BUFFER)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wraps::Session s;
    int calls = 0;
    hooks::GetTempPathW = [&](DWORD size, LPWSTR buffer) {
      if (++calls > 10) {  // a caller that keeps asking: stop it here rather than hang
        SetLastError(ERROR_INVALID_FUNCTION);
        return DWORD{0};
      }
      return row.answer(size, buffer);
    };
    std::string got;
    EXPECT_EQ(plat::tempDir(got).text, row.error);
  }
}

}  // namespace
