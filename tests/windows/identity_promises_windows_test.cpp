// The promises of platform/platform.h for fileIdentity and listFolder, held
// by the real files_windows.cpp: one identity for a folder by every path that
// names it and another for its copy; every name directly in a folder, each
// once, whatever its short name; the system's refusals passed on, and every
// handle and search closed on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/windows/probe_windows.h"
#include "tests/windows/scratch_windows.h"

namespace {

using scratch::wide;
using Calls = std::vector<std::string>;
using Codes = std::vector<std::uint32_t>;
namespace hooks = wraps::hooks;
namespace real = wraps::real;

bool oneOf(std::uint32_t code, const Codes& codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The same path through Wine's drive for the Unix root ("Z:\tmp\...\drive_c\..."),
// or "" on Windows.
std::string unixDrivePath(const std::string& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName == nullptr) return "";
  char* const name = unixName(wide(path).c_str());
  if (name == nullptr) return "";
  std::string out = std::string("Z:") + name;
  HeapFree(GetProcessHeap(), 0, name);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
  return s;
}

// ---- fileIdentity -------------------------------------------------------------

TEST(FileIdentityPromise, OneFolderByEveryPathToItAnotherForItsCopy) {
  const std::string base = scratch::folder("identity");
  const std::string folder = scratch::folder("identity\\Tindlewick");
  scratch::put(paths::join({folder, "Uninstall.exe"}), "image");
  scratch::folder("identity\\Backup");
  const std::string copy = scratch::folder("identity\\Backup\\Tindlewick");
  scratch::put(paths::join({copy, "Uninstall.exe"}), "image");
  const std::string runningFile = paths::join({folder, "Tindlewick.exe"});
  probe::Running running(runningFile);
  ASSERT_TRUE(running.running());

  plat::FileIdentity own;
  ASSERT_EQ(plat::fileIdentity(folder, own).code, 0u);
  struct Row {
    const char* name;
    std::string path;
    bool same;  // as the folder
  };
  std::vector<Row> rows = {
      {"the folder again", folder, true},
      {"another letter case", upper(folder), true},
      {"through \"..\"", paths::join({folder, "Uninstall.exe"}) + "\\..", true},
      {"with a trailing separator", folder + "\\", true},
      {"the \\\\?\\ form", "\\\\?\\" + folder, true},
      {"a copy of it", copy, false},
      {"its parent", base, false},
      {"a file in it", paths::join({folder, "Uninstall.exe"}), false},
      {"a running program's file in it", runningFile, false},
  };
  const std::string z = unixDrivePath(folder);
  if (!z.empty()) rows.push_back({"the Unix root's drive", z, true});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    plat::FileIdentity id;
    std::vector<DWORD> access, share, flags;
    {
      wraps::Session s(base);
      hooks::CreateFileW = [&](LPCWSTR p, DWORD a, DWORD sh, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f, HANDLE t) {
        access.push_back(a);
        share.push_back(sh);
        flags.push_back(f);
        return real::CreateFileW(p, a, sh, sa, d, f, t);
      };
      EXPECT_EQ(plat::fileIdentity(row.path, id).code, 0u) << row.path;
      EXPECT_EQ(s.openHandles(), Calls{});
    }
    EXPECT_EQ(id == own, row.same) << row.path;
    // No rights asked for and everything shared: nobody's use is in the way.
    EXPECT_EQ(access, std::vector<DWORD>{0});
    EXPECT_EQ(share, std::vector<DWORD>{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE});
    EXPECT_EQ(flags, std::vector<DWORD>{FILE_FLAG_BACKUP_SEMANTICS});
  }
}

TEST(FileIdentityPromise, RefusalsPassedOnWithNothingLeftOpen) {
  const std::string folder = scratch::folder("identity-refused");
  struct Row {
    const char* name;
    std::string path;
    DWORD openFails;  // CreateFileW's answer; 0: the real one
    DWORD infoFails;  // GetFileInformationByHandle's; 0: the real one
    Codes codes;
  };
  const Row rows[] = {
      {"nothing there", paths::join({folder, "Tindlewick"}), 0, 0, {ERROR_FILE_NOT_FOUND}},
      {"a missing folder on the way", paths::join({folder, "no", "Tindlewick"}), 0, 0, {ERROR_PATH_NOT_FOUND}},
      {"the open refused", folder, ERROR_ACCESS_DENIED, 0, {ERROR_ACCESS_DENIED}},
      {"the information refused", folder, 0, ERROR_INVALID_FUNCTION, {ERROR_INVALID_FUNCTION}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    plat::FileIdentity id{7, 7};
    std::uint32_t code = 0;
    wraps::Session s(folder);
    if (row.openFails != 0) hooks::CreateFileW = wraps::fail(INVALID_HANDLE_VALUE, row.openFails);
    if (row.infoFails != 0) hooks::GetFileInformationByHandle = wraps::fail(FALSE, row.infoFails);
    code = plat::fileIdentity(row.path, id).code;
    EXPECT_TRUE(oneOf(code, row.codes)) << "code " << code;
    EXPECT_EQ(id, (plat::FileIdentity{7, 7})) << "left as it was";
    EXPECT_EQ(s.openHandles(), Calls{});
  }
}

// ---- listFolder ---------------------------------------------------------------

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(ListFolderPromise, EveryLongNameDirectlyInItOnce) {
  const std::string base = scratch::folder("list");
  const std::string folder = scratch::folder("list\\Tindlewick");
  // Names whose short 8.3 forms a pattern would match as well; letter case
  // as the files were made.
  const std::vector<std::string> files = {"state.json.bad",     "state.json.bad.2", "STATE.JSON.BAD.37",
                                          "state.json.bad.old", "state.json",       "notes about state.txt",
                                          "statejsonbad12345"};
  for (const std::string& name : files) scratch::put(paths::join({folder, name}), name);
  scratch::folder("list\\Tindlewick\\sub");
  scratch::put(paths::join({folder, "sub", "state.json.bad"}), "below");
  const std::string empty = scratch::folder("list\\empty");
  // More names than one answer of the system holds.
  const std::string many = scratch::folder("list\\many");
  std::vector<std::string> manyNames;
  for (int i = 0; i < 600; ++i) {
    manyNames.push_back("state.json.bad." + std::to_string(i + 2));
    scratch::put(paths::join({many, manyNames.back()}), "x");
  }
  std::vector<std::string> inFolder = files;
  inFolder.push_back("sub");
  struct Row {
    const char* name;
    std::string folder;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {"files and a folder, nothing below", folder, inFolder},
      {"an empty folder", empty, {}},
      {"600 names", many, manyNames},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> names{"stale"};
    wraps::Session s(base);
    EXPECT_EQ(plat::listFolder(row.folder, names).code, 0u);
    EXPECT_EQ(sorted(names), sorted(row.names));
    // Asked for every name, never for a pattern of the wanted ones.
    const Calls first = s.calls({"FindFirstFileExW"});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].substr(first[0].size() - 2), "\\*");
    EXPECT_EQ(s.openHandles(), Calls{});
  }
}

TEST(ListFolderPromise, RefusalsPassedOnWithNothingLeftOpen) {
  const std::string folder = scratch::folder("list-refused");
  const std::string file = paths::join({folder, "state.json"});
  scratch::put(file, "{}");
  scratch::put(paths::join({folder, "state.json.bad"}), "{");
  struct Row {
    const char* name;
    std::string path;
    DWORD firstFails;  // FindFirstFileExW's answer; 0: the real one
    DWORD nextFails;   // FindNextFileW's; 0: the real one
    Codes codes;
    std::size_t names;
    int failingNext = 1;  // which FindNextFileW call fails; those before it are real
  };
  const Row rows[] = {
      {"a missing folder", paths::join({folder, "none"}), 0, 0, {ERROR_PATH_NOT_FOUND}, 0},
      // Windows answers ERROR_DIRECTORY; Wine, ERROR_INVALID_NAME.
      {"a file", file, 0, 0, {ERROR_DIRECTORY, ERROR_INVALID_NAME}, 0},
      {"the search refused", folder, ERROR_ACCESS_DENIED, 0, {ERROR_ACCESS_DENIED}, 0},
      // A drive's root holds no "." or "..": an empty one answers "no file".
      {"no entry at all in a folder that is there", folder, ERROR_FILE_NOT_FOUND, 0, {0}, 0},
      {"the listing cut off by an error", folder, 0, ERROR_NETNAME_DELETED, {ERROR_NETNAME_DELETED}, 0},
      // ".", "..", then a real name, then the error: what was listed goes too.
      {"the listing cut off after a real name", folder, 0, ERROR_NETNAME_DELETED, {ERROR_NETNAME_DELETED}, 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> names{"stale"};
    std::uint32_t code = 0;
    wraps::Session s(folder);
    if (row.firstFails != 0) hooks::FindFirstFileExW = wraps::fail(INVALID_HANDLE_VALUE, row.firstFails);
    // The real names the system handed out before the failure.
    int realNames = 0;
    if (row.nextFails != 0)
      hooks::FindNextFileW = [&realNames, &row, calls = 0](HANDLE search, LPWIN32_FIND_DATAW found) mutable {
        if (++calls == row.failingNext) {
          SetLastError(row.nextFails);
          return FALSE;
        }
        const BOOL listed = wraps::real::FindNextFileW(search, found);
        if (listed && found->cFileName[0] != L'.') ++realNames;
        return listed;
      };
    code = plat::listFolder(row.path, names).code;
    if (row.failingNext > 1) {
      EXPECT_GT(realNames, 0) << "no real name was listed before the failure";
    }
    EXPECT_TRUE(oneOf(code, row.codes)) << "code " << code;
    EXPECT_EQ(names.size(), row.names);
    EXPECT_EQ(s.openHandles(), Calls{});
  }
}

}  // namespace
