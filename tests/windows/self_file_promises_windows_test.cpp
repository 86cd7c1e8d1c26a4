// The promises of platform/platform.h for openSelf, readSelf and closeSelf,
// held by the real self_file_windows.cpp with this test program as the
// running program: the file held with read sharing only, checked to be the
// very file our image was mapped from (a byte-identical copy is not), what is
// read coming from the held handle and never from the path, and the handle,
// the mapping and the view closed on every failure and by closeSelf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/windows/scratch_windows.h"

namespace {

using scratch::message;
using scratch::wide;
using Calls = std::vector<std::string>;
namespace hooks = wraps::hooks;
namespace real = wraps::real;

std::string selfPath() {
  wchar_t buffer[MAX_PATH];
  const DWORD n = real::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return scratch::narrow(std::wstring(buffer, n));
}

// The name as a session based in the file's folder shows it.
std::string fileName(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

// Where a read on this handle starts in the file.
std::uint64_t readPosition(HANDLE file, LPOVERLAPPED at) {
  if (at != nullptr) return (static_cast<std::uint64_t>(at->OffsetHigh) << 32) | at->Offset;
  LARGE_INTEGER position{};
  SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT);
  return static_cast<std::uint64_t>(position.QuadPart);
}

// A ReadFile hook: reads for real, then flips the byte at file offset `at`
// when the read covered it.
auto flipByteAt(std::size_t at) {
  return [at](HANDLE f, LPVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED o) {
    const std::uint64_t from = readPosition(f, o);
    const BOOL ok = real::ReadFile(f, buffer, size, done, o);
    if (ok && done != nullptr && at >= from && at < from + *done) static_cast<char*>(buffer)[at - from] ^= 0x20;
    return ok;
  };
}

// A ReadFile hook: the file seems to end at `length` bytes.
auto endsAt(std::uint64_t length) {
  return [length](HANDLE f, LPVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED o) {
    const std::uint64_t from = readPosition(f, o);
    const DWORD allowed = from >= length ? 0 : static_cast<DWORD>(std::min<std::uint64_t>(size, length - from));
    if (allowed == 0) {
      if (done != nullptr) *done = 0;
      return TRUE;
    }
    return real::ReadFile(f, buffer, allowed, done, o);
  };
}

TEST(OpenSelfPromise, HeldWithReadSharingOnlyUntilClosed) {
  const std::string path = selfPath();
  const std::string moved = scratch::aside(path);
  wraps::Session s(paths::parent(path));
  DWORD access = 0, share = 0xFFFFFFFF, disposition = 0;
  hooks::CreateFileW = [&](LPCWSTR p, DWORD a, DWORD sh, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f, HANDLE t) {
    access = a;
    share = sh;
    disposition = d;
    return real::CreateFileW(p, a, sh, sa, d, f, t);
  };
  plat::SelfFile self = plat::openSelf();
  ASSERT_EQ(self.error.text, "");
  EXPECT_NE(self.handle, 0u);
  EXPECT_EQ(self.path, path);
  EXPECT_EQ(access, static_cast<DWORD>(GENERIC_READ));
  EXPECT_EQ(share, static_cast<DWORD>(FILE_SHARE_READ));
  EXPECT_EQ(disposition, static_cast<DWORD>(OPEN_EXISTING));

  // What another program may do meanwhile: read it, nothing else. (A running
  // program's file may be renamed or opened for deletion when nothing holds it.)
  struct Attempt {
    const char* name;
    std::function<bool()> tryIt;
    bool allowed;
  };
  const auto openWith = [&](DWORD wanted) {
    HANDLE h = real::CreateFileW(wide(path).c_str(), wanted, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    real::CloseHandle(h);
    return true;
  };
  const Attempt attempts[] = {
      {"read", [&] { return openWith(GENERIC_READ); }, true},
      {"rename", [&] { return real::MoveFileExW(wide(path).c_str(), wide(moved).c_str(), 0) != 0; }, false},
      {"open for deletion", [&] { return openWith(DELETE); }, false},
      {"open for writing", [&] { return openWith(GENERIC_WRITE); }, false},
  };
  for (const Attempt& attempt : attempts) {
    EXPECT_EQ(attempt.tryIt(), attempt.allowed) << attempt.name;
    if (scratch::exists(moved)) real::MoveFileExW(wide(moved).c_str(), wide(path).c_str(), 0);  // back, for the next run
  }

  EXPECT_EQ(s.openHandles(), Calls{"file " + fileName(path)});
  const Calls closedWhileOpening = s.calls({"CloseHandle"});  // the mapping of the identity check
  plat::closeSelf(self);
  EXPECT_EQ(self.handle, 0u);
  Calls closed = closedWhileOpening;
  closed.push_back("CloseHandle " + fileName(path));
  EXPECT_EQ(s.calls({"CloseHandle"}), closed);
  EXPECT_EQ(s.openHandles(), Calls{});
  // Let go: a running program's file may be renamed again.
  EXPECT_TRUE(real::MoveFileExW(wide(path).c_str(), wide(moved).c_str(), 0));
  EXPECT_TRUE(real::MoveFileExW(wide(moved).c_str(), wide(path).c_str(), 0));
}

// A CreateFileW hook: the open of `path` opens `instead` (same access and
// sharing), as when another file lies at the path by the time it is opened.
auto opensInstead(const std::string& path, const std::string& instead) {
  return [path, instead](LPCWSTR p, DWORD a, DWORD sh, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f, HANDLE t) {
    const std::wstring target = scratch::narrow(p) == path ? wide(instead) : std::wstring(p);
    return real::CreateFileW(target.c_str(), a, sh, sa, d, f, t);
  };
}

// Only the very file the running image was mapped from is ours: a copy with
// the same bytes is not, nor one whose headers are ours and one text is not.
TEST(OpenSelfPromise, AFileThatIsNotTheRunningImageIsRefusedAndNothingStaysOpen) {
  const std::string path = selfPath();
  const std::string image = scratch::contents(path);
  const std::string folder = scratch::folder("self-copies");
  const std::string same = paths::join({folder, "identical.exe"});
  scratch::put(same, image);
  std::string forgedBytes = image;
  forgedBytes[forgedBytes.size() / 2] = static_cast<char>(forgedBytes[forgedBytes.size() / 2] ^ 0x20);
  const std::string forged = paths::join({folder, "forged.exe"});
  scratch::put(forged, forgedBytes);
  const std::string empty = paths::join({folder, "empty.exe"});
  scratch::put(empty, "");
  const std::string invalid = "open " + path + ": " + message(ERROR_FILE_INVALID);
  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::string error;
    std::string path;  // what self.path holds afterwards
  };
  const Row rows[] = {
      {"a byte-identical copy", [&] { hooks::CreateFileW = opensInstead(path, same); }, invalid, path},
      {"the same headers, one byte after them changed", [&] { hooks::CreateFileW = opensInstead(path, forged); },
       invalid, path},
      {"an empty file (cannot be mapped)", [&] { hooks::CreateFileW = opensInstead(path, empty); }, invalid, path},
      {"the mapping fails", [] { hooks::CreateFileMappingW = wraps::fail(HANDLE{nullptr}, ERROR_NOT_ENOUGH_MEMORY); },
       "open " + path + ": " + message(ERROR_NOT_ENOUGH_MEMORY), path},
      {"the view fails", [] { hooks::MapViewOfFile = wraps::fail(LPVOID{nullptr}, ERROR_NOT_ENOUGH_MEMORY); },
       "open " + path + ": " + message(ERROR_NOT_ENOUGH_MEMORY), path},
      {"the open fails", [] { hooks::CreateFileW = wraps::fail(INVALID_HANDLE_VALUE, ERROR_SHARING_VIOLATION); },
       "open " + path + ": " + message(ERROR_SHARING_VIOLATION), path},
      {"the file cannot be found", [] { hooks::GetModuleFileNameW = wraps::fail(DWORD{0}, ERROR_NOT_ENOUGH_MEMORY); },
       "GetModuleFileNameW: " + message(ERROR_NOT_ENOUGH_MEMORY), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wraps::Session s(paths::parent(path));
    row.arrange();
    plat::SelfFile self = plat::openSelf();
    EXPECT_EQ(self.error.text, row.error);
    EXPECT_EQ(self.handle, 0u);
    EXPECT_EQ(self.path, row.path);
    EXPECT_EQ(s.openHandles(), Calls{});
    plat::closeSelf(self);  // should a row fail, the rows after it still find the file free
  }
}

// The check maps a view of the held file and asks the system whether it comes
// from the file our image does; no byte of the file is read for it, and the
// view and the mapping are let go before openSelf returns.
TEST(OpenSelfPromise, TheIdentityIsAskedOfTheSystemThroughAViewOfTheHeldHandle) {
  const std::string path = selfPath();
  const std::string name = fileName(path);
  wraps::Session s(paths::parent(path));
  // Reads that would tell another file: none is made.
  hooks::ReadFile = flipByteAt(0);
  plat::SelfFile self = plat::openSelf();
  EXPECT_EQ(self.error.text, "");
  EXPECT_NE(self.handle, 0u);
  EXPECT_EQ(s.calls({"CreateFileW", "ReadFile", "CreateFileMappingW", "MapViewOfFile", "UnmapViewOfFile",
                     "CloseHandle"}),
            (Calls{"CreateFileW " + name, "CreateFileMappingW " + name,
                   "MapViewOfFile " + name, "UnmapViewOfFile " + name, "CloseHandle " + name}));
  EXPECT_EQ(s.openHandles(), Calls{"file " + name});
  plat::closeSelf(self);
  EXPECT_EQ(s.openHandles(), Calls{});
}

TEST(ReadSelfPromise, ReadsTheWholeFileThroughTheHeldHandleNeverByItsPath) {
  const std::string path = selfPath();
  const std::string onDisk = scratch::contents(path);
  ASSERT_GT(onDisk.size(), 100000u);
  wraps::Session s(paths::parent(path));
  plat::SelfFile self = plat::openSelf();
  ASSERT_EQ(self.error.text, "");
  // From here the path leads nowhere, the handle's position is at its end, and
  // reads come in short pieces.
  const std::size_t opened = s.calls().size();
  hooks::CreateFileW = wraps::fail(INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED);
  LARGE_INTEGER end{};
  SetFilePointerEx(reinterpret_cast<HANDLE>(self.handle), LARGE_INTEGER{}, &end, FILE_END);
  hooks::ReadFile = [](HANDLE f, LPVOID b, DWORD size, LPDWORD done, LPOVERLAPPED o) {
    return real::ReadFile(f, b, std::min<DWORD>(size, 4096), done, o);
  };
  std::string bytes = "stale";
  EXPECT_EQ(plat::readSelf(self, bytes).text, "");
  EXPECT_TRUE(bytes == onDisk) << "read " << bytes.size() << " of " << onDisk.size() << " bytes";
  const Calls calls = s.calls();
  ASSERT_GT(calls.size(), opened);
  for (std::size_t i = opened; i < calls.size(); ++i) {
    const std::string name = calls[i].substr(0, calls[i].find(' '));
    EXPECT_NE(name, "CreateFileW") << "readSelf opened " << calls[i];
    if (name == "ReadFile") {
      EXPECT_EQ(calls[i], "ReadFile " + fileName(path));
    }
  }
  plat::closeSelf(self);
  EXPECT_EQ(s.openHandles(), Calls{});
}

TEST(ReadSelfPromise, FailuresLeaveNoBytes) {
  const std::string path = selfPath();
  struct Row {
    const char* name;
    std::function<void(plat::SelfFile&)> arrange;
    std::string error;
  };
  const Row rows[] = {
      {"size unknown", [](plat::SelfFile&) { hooks::GetFileInformationByHandle = wraps::fail(FALSE, ERROR_ACCESS_DENIED); },
       "read " + path + ": " + message(ERROR_ACCESS_DENIED)},
      {"the read fails midway",
       [](plat::SelfFile&) {
         hooks::ReadFile = [calls = 0](HANDLE f, LPVOID b, DWORD size, LPDWORD done, LPOVERLAPPED o) mutable {
           if (++calls == 1) return real::ReadFile(f, b, std::min<DWORD>(size, 1000), done, o);
           SetLastError(ERROR_LOCK_VIOLATION);
           return FALSE;
         };
       },
       "read " + path + ": " + message(ERROR_LOCK_VIOLATION)},
      {"shorter than its size", [](plat::SelfFile&) { hooks::ReadFile = endsAt(5000); },
       "read " + path + ": " + message(ERROR_HANDLE_EOF)},
      {"closed already", [](plat::SelfFile& self) { plat::closeSelf(self); },
       "read " + path + ": " + message(ERROR_INVALID_HANDLE)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wraps::Session s(paths::parent(path));
    plat::SelfFile self = plat::openSelf();
    ASSERT_EQ(self.error.text, "");
    row.arrange(self);
    std::string bytes = "stale";
    EXPECT_EQ(plat::readSelf(self, bytes).text, row.error);
    EXPECT_EQ(bytes, "");
    plat::closeSelf(self);
    EXPECT_EQ(s.openHandles(), Calls{});
  }
}

}  // namespace
