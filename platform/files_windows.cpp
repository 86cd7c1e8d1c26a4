// Whole-file operations on the real file system.
#include <windows.h>

#include <cwchar>
#include <memory>
#include <string_view>

#include "platform/install_names.h"
#include "platform/kept_files.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/text.h"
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

}  // namespace

Error makeDirs(const std::string& path, unsigned /*mode: every mode we pass lets the
                                                        owner write, which is the default*/) {
  // Each prefix goes to the system by its units' NUL: a NUL of the path
  // itself would make one stand for a shorter path that already exists.
  if (path.find('\0') != std::string::npos) return osError("mkdir", path, ERROR_INVALID_NAME);
  const std::u16string w = text::toUtf16(path);
  // Skip the volume: "C:\" or "\\server\share\" cannot be created.
  std::size_t i = 0;
  if (paths::hasDrive(path)) {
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
  // The size from the record the checked acts read too, rather than one
  // more procedure for it.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    code = GetLastError();
  } else if (info.nFileSizeHigh != 0 || info.nFileSizeLow > 0x7FFFFFFF) {
    code = ERROR_NOT_ENOUGH_MEMORY;
  } else {
    bytes.resize(info.nFileSizeLow);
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

namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ERROR_REPARSE_POINT_ENCOUNTERED (win_types.h), which the toolchain's headers lack.
constexpr DWORD notInItsFolder = 4395;
// The longest path the system has, in UTF-16 units.
constexpr DWORD longestPath = 32768;

// Where the handle's file lies, as the system resolves it (\\?\C:\... or
// \\?\UNC\...), written at path (room for longestPath units); its length in
// units, 0 with the thread's error set.
DWORD finalPath(HANDLE handle, wchar_t* path) {
  const DWORD n = GetFinalPathNameByHandleW(handle, path, longestPath, 0);
  if (n < longestPath) return n;
  SetLastError(ERROR_FILENAME_EXCED_RANGE);  // no path is longer: never seen
  return 0;
}

// Opens the file at path for deleting or renaming through the handle, without
// following a link where the system lets a link be opened itself, and checks
// through the handle that it is the file the path names: directly in the
// folder the path names (the folder exactly as the system spells both final
// paths, so a folder that differs only in letter case is another folder),
// under the name asked for (letter case aside, as Windows sets it aside), and
// with no other name (a hard link's file is someone's own as much as ours).
// What fails the check is refused with ERROR_REPARSE_POINT_ENCOUNTERED: under
// Wine, a Unix link, whose target Wine opens wherever it is; on any system,
// a hard link. A folder is refused with ERROR_ACCESS_DENIED, as the system
// refuses to delete one. 0 with file open and info read, else the code and
// nothing open.
DWORD openChecked(const std::string& path, HANDLE& file, BY_HANDLE_FILE_INFORMATION& info) {
  const Wide wide(path);
  file = CreateFileW(wide.get(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, shareAll, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD code = 0;
  HANDLE folder = CreateFileW(Wide(paths::parent(path)).get(), 0, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The folder's final path, then the file's, each with room for the longest.
  const std::unique_ptr<wchar_t[]> buffer(new wchar_t[std::size_t{2} * longestPath]);
  wchar_t* const where = buffer.get();
  wchar_t* const own = where + longestPath;
  DWORD whereSize = 0, ownSize = 0;
  if (folder == INVALID_HANDLE_VALUE || (whereSize = finalPath(folder, where)) == 0 ||
      (ownSize = finalPath(file, own)) == 0 || !GetFileInformationByHandle(file, &info)) {
    code = GetLastError();
  } else {
    if (where[whereSize - 1] != L'\\') where[whereSize++] = L'\\';  // room: whereSize < longestPath
    // The name asked for: what follows the path's last separator (npos + 1: all of it).
    const std::size_t start = wide.text.units.find_last_of(u'\\') + 1;
    const auto nameSize = static_cast<DWORD>(wide.text.units.size() - start);
    // Letter case set aside by the rule the installer applies to every name
    // it compares (text::equalFold), the system's file names included.
    const std::u16string_view ownName(reinterpret_cast<const char16_t*>(own) + whereSize, nameSize);
    const bool same = ownSize == whereSize + nameSize && wmemcmp(own, where, whereSize) == 0 &&
                      text::equalFold(ownName, std::u16string_view(wide.text.units).substr(start));
    if (!same || info.nNumberOfLinks > 1) code = notInItsFolder;
  }
  if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
  if (code != 0) {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  return code;
}

// Renames the open file to the final path the system gives for the handle
// at (the file's own, or a placeholder's, which is closed first: an open
// file is not replaced), less its last cut units, replacing whatever is at
// that name, a link included. 0 or the error code.
DWORD renameTo(HANDLE file, HANDLE at, DWORD cut) {
  // The record, and after it room for the longest path as its new name.
  const std::unique_ptr<wchar_t[]> block(new wchar_t[sizeof(FILE_RENAME_INFO) / sizeof(wchar_t) + longestPath]());
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.get());
  const DWORD n = finalPath(at, info->FileName);
  const DWORD code = n == 0 ? GetLastError() : 0;
  if (at != file) CloseHandle(at);
  if (code != 0) return code;
  info->FileName[1] = L'?';  // the same path in the system's own form, \??\C:\...
  info->ReplaceIfExists = TRUE;
  // Ended there too: Wine reads the name up to its NUL, whatever its length says.
  info->FileName[n - cut] = L'\0';
  info->FileNameLength = (n - cut) * sizeof(wchar_t);
  const DWORD size = sizeof(FILE_RENAME_INFO) + info->FileNameLength;
  return SetFileInformationByHandle(file, FileRenameInfo, info, size) ? 0 : GetLastError();
}

// attempt() again, briefly, while a scanner or an indexer holds a file for a
// moment: 0 or the last attempt's error code.
template <typename Attempt>
DWORD retrying(Attempt attempt) {
  DWORD code = 0;
  for (int round = 0; (code = attempt()) != 0 && round < 9 &&
                      (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION);
       ++round)
    Sleep(20);
  return code;
}

}  // namespace

Error deleteFile(const std::string& path) {
  HANDLE file;
  BY_HANDLE_FILE_INFORMATION info{};  // read by openChecked; zero should it answer 0 without reading it
  DWORD code = openChecked(path, file, info);
  if (code != 0) return Error{code, {}};
  // A read-only file refuses the delete: its mark goes first, on the same file.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    FILE_BASIC_INFO basic{};  // times of 0: left as they are
    basic.FileAttributes = info.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // 0 would change nothing
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) code = GetLastError();
  CloseHandle(file);
  return Error{code, {}};
}

Error movePath(const std::string& from, const std::string& to) {
  HANDLE file;
  BY_HANDLE_FILE_INFORMATION info{};  // read by openChecked; zero should it answer 0 without reading it
  DWORD code = openChecked(from, file, info);
  if (code != 0) return Error{code, {}};
  // The new name is taken first by an empty file of our own: creating one
  // fails on anything at that name, a link to nothing included, which Wine's
  // rename would replace. The rename then replaces only that file.
  HANDLE placeholder = CreateFileW(Wide(to).get(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (placeholder == INVALID_HANDLE_VALUE) {
    code = GetLastError();
    // A name taken answers as a plain rename's does.
    if (code == ERROR_FILE_EXISTS) code = ERROR_ALREADY_EXISTS;
  } else {
    code = renameTo(file, placeholder, 0);
    if (code != 0) (void)deleteFile(to);
  }
  CloseHandle(file);
  return Error{code, {}};
}

Error writeFile(const std::string& path, std::string_view bytes, unsigned /*mode*/) {
  // Errors name the file the caller asked for, never the temporary one: the
  // step that failed, and its code.
  const char* op = "open";
  // Whatever refuses a write in place refuses this one first, in the same
  // words: a running program's file or one held open (a sharing violation), a
  // folder or a protected file (access denied), a missing folder. Asked again
  // briefly, as the rename is, while another program holds the file.
  DWORD code = retrying([&] { return tryOpenForWriting(path).code; });
  if (code == ERROR_FILE_NOT_FOUND) code = 0;
  // A new file under the first free temporary name: created, never opened, so
  // nothing already at that name (a link, a user's file) is written through.
  // One a crash left goes first, through the checked delete; a name still
  // taken (a link, which the checked delete refuses) is passed over.
  std::string tmp = path + names::saveSuffix.utf8;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (char n = '1'; code == 0 && file == INVALID_HANDLE_VALUE; ++n) {
    // kept::numbered's names, up to kept::tempLimit: ".tmp", ".tmp.2", ".tmp.3" ...
    if (n == '2') tmp += ".2";
    if (n > '2') tmp.back() = n;
    (void)deleteFile(tmp);
    file = CreateFileW(Wide(tmp).get(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) code = GetLastError();
    // Taken: the next name, while there is one.
    if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) && n < static_cast<char>('0' + kept::tempLimit)) code = 0;
  }
  if (code == 0) {
    if (!writeAll(file, bytes)) {
      op = "write";
    } else if (!FlushFileBuffers(file)) {  // on the disk before the rename: a power cut leaves the old or the new file
      op = "flush";
    } else {
      // Through the handle, under the asked name in the folder the file was
      // made in: whatever is at that name now, a link included, is replaced
      // as a name, and what it led to keeps its bytes. Tried again briefly
      // while a scanner or an indexer holds the target.
      op = "rename";
      const auto cut = static_cast<DWORD>(tmp.size() - path.size());
      SetLastError(retrying([&] { return renameTo(file, file, cut); }));
    }
    code = GetLastError();
    if (code != 0) {
      FILE_DISPOSITION_INFO disposition{TRUE};
      SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
    if (!CloseHandle(file) && code == 0) {
      op = "close";
      code = GetLastError();
    }
  }
  if (code == 0) return {};
  return osError(op, path, code);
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
