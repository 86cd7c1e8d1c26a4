// The promises of platform/platform.h for openSelf, readSelf and closeSelf,
// held by the real self_file_windows.cpp with this test program as the
// running program: the file held with read sharing only, its headers checked
// against the image mapped at our base (a difference or a short file injected
// through the read), what is read coming from the held handle and never from
// the path, and the handle closed on every failure and by closeSelf.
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

// Where things lie in the headers of the image mapped at our base.
struct Layout {
  std::size_t peSignature = 0;  // e_lfanew
  std::size_t imageBase = 0;    // the optional header's ImageBase field
  std::size_t size = 0;         // SizeOfHeaders
};

Layout layout() {
  const auto* base = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  Layout l;
  l.peSignature = static_cast<std::size_t>(dos->e_lfanew);
  l.imageBase = l.peSignature + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + offsetof(IMAGE_OPTIONAL_HEADER64, ImageBase);
  l.size = nt->OptionalHeader.SizeOfHeaders;
  return l;
}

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
  ASSERT_EQ(self.error, "");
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
  plat::closeSelf(self);
  EXPECT_EQ(self.handle, 0u);
  EXPECT_EQ(s.calls({"CloseHandle"}), Calls{"CloseHandle " + fileName(path)});
  EXPECT_EQ(s.openHandles(), Calls{});
  // Let go: a running program's file may be renamed again.
  EXPECT_TRUE(real::MoveFileExW(wide(path).c_str(), wide(moved).c_str(), 0));
  EXPECT_TRUE(real::MoveFileExW(wide(moved).c_str(), wide(path).c_str(), 0));
}

TEST(OpenSelfPromise, AFileThatIsNotTheRunningImageIsRefusedAndNothingStaysOpen) {
  const std::string path = selfPath();
  const Layout l = layout();
  const std::string invalid = "open " + path + ": " + message(ERROR_FILE_INVALID);
  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::string error;
    std::string path;  // what self.path holds afterwards
  };
  const Row rows[] = {
      {"the first byte differs", [] { hooks::ReadFile = flipByteAt(0); }, invalid, path},
      {"the PE signature differs", [&] { hooks::ReadFile = flipByteAt(l.peSignature + 1); }, invalid, path},
      {"the last header byte differs", [&] { hooks::ReadFile = flipByteAt(l.size - 1); }, invalid, path},
      {"shorter than the headers", [&] { hooks::ReadFile = endsAt(l.size - 1); }, invalid, path},
      {"empty", [] { hooks::ReadFile = endsAt(0); }, invalid, path},
      {"the read fails", [] { hooks::ReadFile = wraps::fail(FALSE, ERROR_LOCK_VIOLATION); },
       "read " + path + ": " + message(ERROR_LOCK_VIOLATION), path},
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
    EXPECT_EQ(self.error, row.error);
    EXPECT_EQ(self.handle, 0u);
    EXPECT_EQ(self.path, row.path);
    EXPECT_EQ(s.openHandles(), Calls{});
    plat::closeSelf(self);  // should a row fail, the rows after it still find the file free
  }
}

// The loader writes the address it chose into the mapped ImageBase field; the
// file keeps the preferred one. A file that differs there alone is ours.
TEST(OpenSelfPromise, AnImageBaseMovedByTheLoaderIsStillTheRunningImage) {
  wraps::Session s(paths::parent(selfPath()));
  for (std::size_t byte = 0; byte < sizeof(ULONGLONG); ++byte) {
    SCOPED_TRACE("ImageBase byte " + std::to_string(byte));
    hooks::ReadFile = flipByteAt(layout().imageBase + byte);
    plat::SelfFile self = plat::openSelf();
    EXPECT_EQ(self.error, "");
    EXPECT_NE(self.handle, 0u);
    plat::closeSelf(self);
  }
  EXPECT_EQ(s.openHandles(), Calls{});
}

TEST(ReadSelfPromise, ReadsTheWholeFileThroughTheHeldHandleNeverByItsPath) {
  const std::string path = selfPath();
  const std::string onDisk = scratch::contents(path);
  ASSERT_GT(onDisk.size(), 100000u);
  wraps::Session s(paths::parent(path));
  plat::SelfFile self = plat::openSelf();
  ASSERT_EQ(self.error, "");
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
  EXPECT_EQ(plat::readSelf(self, bytes), "");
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
      {"size unknown", [](plat::SelfFile&) { hooks::GetFileSizeEx = wraps::fail(FALSE, ERROR_ACCESS_DENIED); },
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
    ASSERT_EQ(self.error, "");
    row.arrange(self);
    std::string bytes = "stale";
    EXPECT_EQ(plat::readSelf(self, bytes), row.error);
    EXPECT_EQ(bytes, "");
    plat::closeSelf(self);
    EXPECT_EQ(s.openHandles(), Calls{});
  }
}

}  // namespace
