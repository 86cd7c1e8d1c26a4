// The real file functions on a real (Wine) file system: error texts with the
// system's own messages, whole-file writes, the atomic replace.
#include <gtest/gtest.h>

#include "tests/windows/scratch_windows.h"

namespace {

const std::string& scratchDir() { return scratch::dir(); }

TEST(FilesWindows, MissingFileAndFolderErrorsCarryTheSystemsMessage) {
  const std::string missing = paths::join({scratchDir(), "missing.json"});
  std::string bytes = "x";
  EXPECT_EQ(plat::readFile(missing, bytes).text, "open " + missing + ": " + plat::systemMessage(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(bytes.empty());
  // The system's own wording (Wine's differs from Windows'), without its CR LF.
  const std::string pathNotFound = plat::systemMessage(ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(pathNotFound.empty());
  EXPECT_EQ(pathNotFound.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(pathNotFound.rfind("winapi error", 0), std::string::npos);
  EXPECT_EQ(plat::systemMessage(0xDEADBEEF), "winapi error #3735928559");

  const std::string deep = paths::join({scratchDir(), "no", "such", "folder", "f.bin"});
  EXPECT_EQ(plat::writeFile(deep, "abc", 0644).text, "open " + deep + ": " + pathNotFound);
}

TEST(FilesWindows, MakeDirsCreatesParentsAndReportsAFileInTheWay) {
  const std::string nested = paths::join({scratchDir(), "a", "b", "c"});
  EXPECT_EQ(plat::makeDirs(nested, 0755).text, "");
  EXPECT_EQ(plat::makeDirs(nested, 0755).text, "");  // exists already: fine
  EXPECT_NE(GetFileAttributesA(nested.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

  const std::string blocker = paths::join({scratchDir(), "blocker"});
  ASSERT_EQ(plat::writeFile(blocker, "in the way", 0644).text, "");
  const std::string target = paths::join({blocker, "Tindlewick"});
  const std::string pathNotFound = plat::systemMessage(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(plat::makeDirs(target, 0755).text, "mkdir " + target + ": " + pathNotFound);
  EXPECT_EQ(plat::makeDirs(blocker, 0755).text, "mkdir " + blocker + ": " + pathNotFound);
}

TEST(FilesWindows, WriteReadAndReplaceWholeFiles) {
  const std::string file = paths::join({scratchDir(), "state.json"});
  std::string big(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131);
  ASSERT_EQ(plat::writeFile(file, big, 0600).text, "");
  std::string back;
  ASSERT_EQ(plat::readFile(file, back).text, "");
  EXPECT_EQ(back, big);

  ASSERT_EQ(plat::writeFile(file, "{\"new\": 1}", 0600).text, "");
  ASSERT_EQ(plat::readFile(file, back).text, "");
  EXPECT_EQ(back, "{\"new\": 1}");
  EXPECT_EQ(GetFileAttributesA((file + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);

  // A temporary name held by another program is passed over: the write goes
  // through the next one, which does not stay, and the held file is untouched.
  HANDLE holder = CreateFileA((file + ".tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const std::string err = plat::writeFile(file, "through .tmp.2", 0600).text;
  CloseHandle(holder);
  EXPECT_EQ(err, "");
  ASSERT_EQ(plat::readFile(file, back).text, "");
  EXPECT_EQ(back, "through .tmp.2");
  EXPECT_EQ(GetFileAttributesA((file + ".tmp.2").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(plat::readFile(file + ".tmp", back).text, "");
  EXPECT_EQ(back, "");
}

TEST(FilesWindows, DeleteClearsReadOnlyAndReportsMissing) {
  const std::string file = paths::join({scratchDir(), "ro.txt"});
  ASSERT_EQ(plat::writeFile(file, "x", 0644).text, "");
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(plat::deleteFile(file).code, 0u);
  EXPECT_EQ(plat::deleteFile(file).code, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(plat::deleteFile(paths::join({scratchDir(), "no", "ro.txt"})).code,
            static_cast<std::uint32_t>(ERROR_PATH_NOT_FOUND));
}

// The codes the uninstall branches on (missing, in use, not empty, a name
// taken) are rows of the contract table, tests/contract/file_contract_test.cpp.

// The running program's own file: not deleted, but renamed within its folder.
TEST(FilesWindows, RunningProgramIsRenamedNotDeleted) {
  std::string self;
  ASSERT_EQ(plat::exePath(self).text, "");
  EXPECT_EQ(plat::deleteFile(self).code, static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
  const std::string moved = scratch::aside(self);
  ASSERT_EQ(plat::movePath(self, moved).code, 0u);
  EXPECT_FALSE(plat::pathExists(self));
  EXPECT_EQ(plat::movePath(moved, self).code, 0u);   // back, for the next run
  EXPECT_TRUE(plat::pathExists(self));
}

TEST(FilesWindows, TemporaryFolderFollowsTmp) {
  wchar_t saved[4096];
  const DWORD n = GetEnvironmentVariableW(L"TMP", saved, 4096);
  for (const std::size_t length : {std::size_t{20}, std::size_t{200}, std::size_t{300}}) {
    std::wstring value = L"C:\\tw";
    while (value.size() < length) value += L'x';
    SetEnvironmentVariableW(L"TMP", value.c_str());
    std::string temp;
    const std::string err = plat::tempDir(temp).text;
    if (length < MAX_PATH) {
      EXPECT_EQ(err, "") << length;
      EXPECT_EQ(temp, std::string(value.begin(), value.end()) + "\\") << length;
    } else if (err.empty()) {
      // Past MAX_PATH: Windows may answer with the path, Wine refuses it.
      EXPECT_EQ(temp.size(), length + 1);
    } else {
      EXPECT_EQ(err.rfind("GetTempPathW: ", 0), 0u) << err;
      EXPECT_EQ(temp, "");
    }
  }
  SetEnvironmentVariableW(L"TMP", n > 0 && n < 4096 ? saved : nullptr);
}

TEST(FilesWindows, EnvironmentTellsUnsetFromEmpty) {
  SetEnvironmentVariableW(L"TW_TEST_SET", L"C:\\x\\\u00e9");
  SetEnvironmentVariableW(L"TW_TEST_UNSET", nullptr);
  std::string value;
  EXPECT_TRUE(plat::getEnv("TW_TEST_SET", value));
  EXPECT_EQ(value, "C:\\x\\\xc3\xa9");
  EXPECT_FALSE(plat::getEnv("TW_TEST_UNSET", value));
}

TEST(FilesWindows, OwnFileIsHeldAndReadThroughItsHandle) {
  std::string path;
  ASSERT_EQ(plat::exePath(path).text, "");
  plat::SelfFile self = plat::openSelf();
  ASSERT_EQ(self.error.text, "");  // the running image's headers, relocated or not
  EXPECT_NE(self.handle, 0u);
  EXPECT_EQ(self.path, path);

  std::string held, byPath;
  ASSERT_EQ(plat::readSelf(self, held).text, "");
  ASSERT_EQ(plat::readFile(path, byPath).text, "");  // others may still read it
  EXPECT_EQ(held, byPath);
  EXPECT_EQ(held.compare(0, 2, "MZ"), 0);

  // Held: it can be neither renamed nor deleted.
  const std::string moved = scratch::aside(path);
  if (MoveFileExA(path.c_str(), moved.c_str(), 0)) {
    ADD_FAILURE() << "renamed while held";
    MoveFileExA(moved.c_str(), path.c_str(), 0);  // back, for the tests that follow
  } else {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_NE(plat::deleteFile(path).code, 0u);  // 0 would mean deleted

  plat::closeSelf(self);
  EXPECT_EQ(self.handle, 0u);
  plat::closeSelf(self);  // closing twice is harmless
  EXPECT_EQ(plat::readSelf(self, held).text.rfind("read " + path + ": ", 0), 0u);
  EXPECT_TRUE(held.empty());
  // Released: a running program's file may be renamed again (and put back).
  ASSERT_TRUE(MoveFileExA(path.c_str(), moved.c_str(), 0));
  EXPECT_TRUE(MoveFileExA(moved.c_str(), path.c_str(), 0));
}

}  // namespace
