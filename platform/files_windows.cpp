// Whole-file operations on the real file system.
#include <windows.h>

#include "platform/install_names.h"
#include "platform/platform.h"
#include "platform/wide_windows.h"

namespace plat {

namespace {

Error lastError(const char* op, const std::string& path) {
  return osError(op, path, GetLastError());
}

// Writes every byte to an open handle; false with the thread's error set.
bool writeAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// MoveFileExW with these flags, tried again briefly while a scanner or an
// indexer holds either file for a moment; 0 or the last error code.
DWORD moveRetrying(const Wide& from, const Wide& to, DWORD flags) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(from.get(), to.get(), flags)) return 0;
    const DWORD code = GetLastError();
    if (attempt >= 9 || (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION)) return code;
    Sleep(20);
  }
}

}  // namespace

Error makeDirs(const std::string& path, unsigned /*mode: every mode we pass lets the
                                                        owner write, which is the default*/) {
  const std::u16string w = text::toUtf16(path);
  // Skip the volume: "C:\" or "\\server\share\" cannot be created.
  std::size_t i = 0;
  if (w.size() >= 2 && w[1] == u':') {
    i = 2;
  } else if (w.size() >= 2 && w[0] == u'\\' && w[1] == u'\\') {
    i = w.find(u'\\', 2);
    i = i == std::u16string::npos ? w.size() : w.find(u'\\', i + 1);
    if (i == std::u16string::npos) i = w.size();
  }
  while (i < w.size() && w[i] == u'\\') ++i;
  while (i <= w.size()) {
    std::size_t end = w.find(u'\\', i);
    if (end == std::u16string::npos) end = w.size();
    if (end > i) {
      const std::u16string prefix = w.substr(0, end);
      const auto* name = reinterpret_cast<const wchar_t*>(prefix.c_str());
      const DWORD attrs = GetFileAttributesW(name);
      if (attrs == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryW(name, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
          return lastError("mkdir", path);
      } else if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        // A file in the way: the folder's path cannot exist.
        return osError("mkdir", path, ERROR_PATH_NOT_FOUND);
      }
    }
    i = end + 1;
  }
  return {};
}

Error readFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  DWORD code = 0;
  HANDLE file = CreateFileW(Wide(path).get(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    code = GetLastError();
    return osError("open", path, code);
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    code = GetLastError();
  } else if (size.QuadPart > 0x7FFFFFFF) {
    code = ERROR_NOT_ENOUGH_MEMORY;
  } else {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(bytes.size() - done);
      if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) {
        code = GetLastError();
        break;
      }
      if (got == 0) break;  // the file shrank while we read it
      done += got;
    }
    bytes.resize(done);
  }
  CloseHandle(file);
  if (code == 0) return {};
  bytes.clear();
  return osError("read", path, code);
}

Error writeFile(const std::string& path, std::string_view bytes, unsigned /*mode*/) {
  HANDLE file = CreateFileW(Wide(path).get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError("open", path);
  Error err;
  if (!writeAll(file, bytes)) err = lastError("write", path);
  if (!CloseHandle(file) && !err) err = lastError("close", path);
  return err;
}

Error replaceFile(const std::string& path, std::string_view bytes, unsigned /*mode*/) {
  const std::string tmp = path + std::string(names::saveSuffix);
  const Wide wtmp(tmp);
  HANDLE file = CreateFileW(wtmp.get(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError("open", tmp);
  Error err;
  if (!writeAll(file, bytes)) err = lastError("write", tmp);
  // On the disk before the rename, so a power cut leaves the old or the new file, never a torn one.
  if (!err && !FlushFileBuffers(file)) err = lastError("flush", tmp);
  if (!CloseHandle(file) && !err) err = lastError("close", tmp);
  if (!err) {
    const DWORD code = moveRetrying(wtmp, Wide(path), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (code == 0) return {};
    err = osError("rename", path, code);
  }
  DeleteFileW(wtmp.get());
  return err;
}

Error deleteFile(const std::string& path) {
  const Wide w(path);
  const DWORD attrs = GetFileAttributesW(w.get());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(w.get(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  return Error{DeleteFileW(w.get()) ? 0 : GetLastError(), {}};
}

Error movePath(const std::string& from, const std::string& to) {
  // No flags: no replacing, no copy-and-delete to another volume.
  return Error{MoveFileExW(Wide(from).get(), Wide(to).get(), 0) ? 0 : GetLastError(), {}};
}

Error removeDir(const std::string& path) {
  return Error{RemoveDirectoryW(Wide(path).get()) ? 0 : GetLastError(), {}};
}

bool pathExists(const std::string& path) {
  if (GetFileAttributesW(Wide(path).get()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD code = GetLastError();
  return code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND;
}

Error tryOpenForWriting(const std::string& path) {
  HANDLE file = CreateFileW(Wide(path).get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Error{GetLastError(), {}};
  CloseHandle(file);
  return {};
}

Error listFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  // Every name: the caller filters. A pattern such as "state.json.bad*" would
  // also match a file whose short 8.3 name happens to fit it.
  const Wide pattern(folder + "\\*");
  WIN32_FIND_DATAW found;
  // The basic level leaves the short names out.
  HANDLE search = FindFirstFileExW(pattern.get(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder with no entry at all (a drive's root) answers "no file".
    return Error{code == ERROR_FILE_NOT_FOUND ? 0 : code, {}};
  }
  DWORD code = 0;
  for (;;) {
    const wchar_t* name = found.cFileName;
    const bool dots = name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
    if (!dots) names.push_back(text::toUtf8(reinterpret_cast<const char16_t*>(name)));
    if (!FindNextFileW(search, &found)) {
      code = GetLastError();
      break;
    }
  }
  FindClose(search);
  if (code == ERROR_NO_MORE_FILES) return {};
  names.clear();
  return Error{code, {}};
}

Error fileIdentity(const std::string& path, FileIdentity& identity) {
  // No access asked for and everything shared: a running program's file and
  // a folder someone works in answer too. Backup semantics opens a folder.
  HANDLE file = CreateFileW(Wide(path).get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Error{GetLastError(), {}};
  BY_HANDLE_FILE_INFORMATION info;
  const bool read = GetFileInformationByHandle(file, &info) != 0;
  const DWORD code = read ? 0 : GetLastError();
  CloseHandle(file);
  if (!read) return Error{code, {}};
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return {};
}

PathKind pathKind(const std::string& path) {
  const DWORD attrs = GetFileAttributesW(Wide(path).get());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? PathKind::missing : PathKind::unknown;
  }
  // The attributes are the link's own: a junction reads as a folder that is
  // also a reparse point, whatever its target is.
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::link;
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::folder : PathKind::file;
}

}  // namespace plat
