// The running program's own file, held open and checked against the image
// that runs.
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "platform/platform.h"
#include "platform/wide_windows.h"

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

// "" when the file's headers are those of the image mapped at our base.
std::string checkHeaders(HANDLE file, const std::string& path) {
  const auto* base = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const std::size_t size = nt->OptionalHeader.SizeOfHeaders;
  std::string onDisk(size, '\0');
  if (!readAt(file, 0, onDisk.data(), size)) {
    const DWORD code = GetLastError();
    // Too short to hold our headers: not the running program.
    return osError(code == ERROR_HANDLE_EOF ? "open" : "read", path,
                   code == ERROR_HANDLE_EOF ? ERROR_FILE_INVALID : code);
  }
  // A relocated image carries its actual base in this field; the file keeps
  // the preferred one. Everything else is mapped unchanged.
  const std::size_t imageBase = static_cast<std::size_t>(dos->e_lfanew) +
                                offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                offsetof(IMAGE_OPTIONAL_HEADER64, ImageBase);
  std::memcpy(onDisk.data() + imageBase, base + imageBase, sizeof nt->OptionalHeader.ImageBase);
  if (std::memcmp(onDisk.data(), base, size) != 0) return osError("open", path, ERROR_FILE_INVALID);
  return "";
}

}  // namespace

SelfFile openSelf() {
  SelfFile self;
  std::string path;
  self.error = exePath(path);
  if (!self.error.empty()) return self;
  self.path = path;
  // Read sharing only: a rename, a replacement, a write or a delete of the
  // file is refused for as long as we hold it.
  HANDLE file = CreateFileW(Wide(path).get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    self.error = osError("open", path, GetLastError());
    return self;
  }
  self.error = checkHeaders(file, path);
  if (!self.error.empty()) {
    CloseHandle(file);
    return self;
  }
  self.handle = reinterpret_cast<std::uintptr_t>(file);
  return self;
}

std::string readSelf(const SelfFile& self, std::string& bytes) {
  bytes.clear();
  if (self.handle == 0) return osError("read", self.path, ERROR_INVALID_HANDLE);
  const auto file = reinterpret_cast<HANDLE>(self.handle);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return osError("read", self.path, GetLastError());
  if (size.QuadPart > 0x7FFFFFFF) return osError("read", self.path, ERROR_NOT_ENOUGH_MEMORY);
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  if (!readAt(file, 0, bytes.data(), bytes.size())) {
    const DWORD code = GetLastError();
    bytes.clear();
    return osError("read", self.path, code);
  }
  return "";
}

void closeSelf(SelfFile& self) {
  if (self.handle != 0) CloseHandle(reinterpret_cast<HANDLE>(self.handle));
  self.handle = 0;
}

}  // namespace plat
