// A scratch folder for the platform tables, and file helpers that go straight
// to the system (past the wrappers of win32_wraps.h, so a recording session
// sees only what the product does).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "tests/windows/win32_wraps.h"

namespace scratch {

inline std::wstring wide(const std::string& s) {
  const std::u16string u = text::toUtf16(s);
  return std::wstring(u.begin(), u.end());
}

inline std::string narrow(const std::wstring& w) {
  return text::toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

// This run's own folder under the temporary folder, made on first use (the
// process id alone repeats across runs in one Wine prefix).
inline const std::string& dir() {
  static std::string folder;
  if (folder.empty()) {
    wchar_t tmp[MAX_PATH];
    const DWORD n = wraps::real::GetTempPathW(MAX_PATH, tmp);
    folder = paths::join({narrow(std::wstring(tmp, n)), "tw-platform-" + std::to_string(GetCurrentProcessId()) + "-" +
                                                                  std::to_string(GetTickCount64())});
    wraps::real::CreateDirectoryW(wide(folder).c_str(), nullptr);
  }
  return folder;
}

// A name beside `path` to move this program's own file to for a moment:
// this run's own, so a run that fails before moving the file back leaves
// nothing in the way of the next run's rename.
inline std::string aside(const std::string& path) {
  return path + ".moved-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
}

// A fresh subfolder for one case.
inline std::string folder(const std::string& name) {
  const std::string path = paths::join({dir(), name});
  wraps::real::CreateDirectoryW(wide(path).c_str(), nullptr);
  return path;
}

inline bool exists(const std::string& path) {
  return wraps::real::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's bytes, or "<missing>".
inline std::string contents(const std::string& path) {
  HANDLE f = wraps::real::CreateFileW(wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (wraps::real::ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  wraps::real::CloseHandle(f);
  return out;
}

// Whether the file holds exactly these bytes; on a mismatch, the sizes and
// the first differing offset rather than a dump of the bytes.
inline ::testing::AssertionResult holds(const std::string& path, const std::string& want) {
  const std::string got = contents(path);
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  auto failure = ::testing::AssertionFailure();
  failure << path << " holds " << got.size() << " bytes, want " << want.size() << "; first difference at byte " << at;
  if (got.size() <= 64) failure << ": \"" << got << "\"";
  return failure;
}

inline void put(const std::string& path, const std::string& bytes) {
  wraps::real::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE f = wraps::real::CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  wraps::real::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  wraps::real::CloseHandle(f);
}

inline void remove(const std::string& path) {
  wraps::real::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  wraps::real::DeleteFileW(wide(path).c_str());
}

// Bytes that differ from offset to offset, so a cut or a shift shows.
inline std::string pattern(std::size_t size, unsigned seed = 1) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
  return out;
}

// The system's text for an error code, as the product's error texts end.
inline std::string message(DWORD code) { return plat::systemMessage(code); }

}  // namespace scratch
