// The running program's own file, held open and checked to be the file the
// running image was mapped from.
// Our declarations first: <windows.h> defines its constants as macros, which
// would rewrite the same names in platform/win_types.h.
#include "platform/bound_procs.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "platform/wide_windows.h"

// The running image's own headers, where the linker puts them: the start of
// the image this code was mapped from, with no procedure asked.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's name for it
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace plat {

namespace {

// Reads exactly count bytes from offset; false with the thread's error set
// (ERROR_HANDLE_EOF when the file is shorter).
bool readAt(HANDLE file, std::uint64_t offset, char* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const std::size_t left = count - done;
    const DWORD want = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(file, into + done, want, &got, &at)) return false;
    if (got == 0) {
      SetLastError(ERROR_HANDLE_EOF);
      return false;
    }
    done += got;
  }
  return true;
}

// Empty when the held file is the very file the running image was mapped from.
// Equal bytes are not enough: a copy with our headers and one text changed
// would pass any comparison of a part of it. The system knows which file each
// mapping came from, so a view of the held handle is compared with our image.
Error checkIdentity(HANDLE file, const std::string& path) {
  // An empty file cannot be mapped (ERROR_FILE_INVALID): not the running program.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return osError("open", path, GetLastError());
  // One byte asked for: a page is mapped and nothing is read.
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 1);
  if (view == nullptr) {
    const DWORD code = GetLastError();
    CloseHandle(mapping);
    return osError("open", path, code);
  }
  const std::int32_t status = win::api::NtAreMappedFilesTheSame(&__ImageBase, view);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return status == 0 ? Error{} : osError("open", path, ERROR_FILE_INVALID);
}

}  // namespace

SelfFile openSelf() {
  SelfFile self;
  std::string path;
  self.error = exePath(path);
  if (self.error) return self;
  self.path = path;
  // Read sharing only: a rename, a replacement, a write or a delete of the
  // file is refused for as long as we hold it.
  HANDLE file = CreateFileW(Wide(path).get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    self.error = osError("open", path, GetLastError());
    return self;
  }
  self.error = checkIdentity(file, path);
  if (self.error) {
    CloseHandle(file);
    return self;
  }
  self.handle = reinterpret_cast<std::uintptr_t>(file);
  return self;
}

Error readSelf(const SelfFile& self, std::string& bytes) {
  bytes.clear();
  if (self.handle == 0) return osError("read", self.path, ERROR_INVALID_HANDLE);
  const auto file = reinterpret_cast<HANDLE>(self.handle);
  // The size as readFile reads it, from the file's record.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return osError("read", self.path, GetLastError());
  if (info.nFileSizeHigh != 0 || info.nFileSizeLow > 0x7FFFFFFF)
    return osError("read", self.path, ERROR_NOT_ENOUGH_MEMORY);
  bytes.resize(info.nFileSizeLow);
  if (!readAt(file, 0, bytes.data(), bytes.size())) {
    const DWORD code = GetLastError();
    bytes.clear();
    return osError("read", self.path, code);
  }
  return {};
}

void closeSelf(SelfFile& self) {
  if (self.handle != 0) CloseHandle(reinterpret_cast<HANDLE>(self.handle));
  self.handle = 0;
}

}  // namespace plat
