// The real file functions on a real (Wine) file system: error texts with the
// system's own messages, whole-file writes, the atomic replace.
#include <gtest/gtest.h>

#include "tests/windows/scratch_windows.h"

namespace {

const std::string& scratchDir() { return scratch::dir(); }

TEST(FilesWindows, MissingFileAndFolderErrorsCarryTheSystemsMessage) {
  const std::string missing = paths::join({scratchDir(), "missing.json"});
  std::string bytes = "x";
  EXPECT_EQ(plat::readFile(missing, bytes), "open " + missing + ": " + plat::systemMessage(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(bytes.empty());
  // The system's own wording (Wine's differs from Windows'), without its CR LF.
  const std::string pathNotFound = plat::systemMessage(ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(pathNotFound.empty());
  EXPECT_EQ(pathNotFound.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(pathNotFound.rfind("winapi error", 0), std::string::npos);
  EXPECT_EQ(plat::systemMessage(0xDEADBEEF), "winapi error #3735928559");

  const std::string deep = paths::join({scratchDir(), "no", "such", "folder", "f.bin"});
  EXPECT_EQ(plat::writeFile(deep, "abc", 0644), "open " + deep + ": " + pathNotFound);
}

TEST(FilesWindows, MakeDirsCreatesParentsAndReportsAFileInTheWay) {
  const std::string nested = paths::join({scratchDir(), "a", "b", "c"});
  EXPECT_EQ(plat::makeDirs(nested, 0755), "");
  EXPECT_EQ(plat::makeDirs(nested, 0755), "");  // exists already: fine
  EXPECT_NE(GetFileAttributesA(nested.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

  const std::string blocker = paths::join({scratchDir(), "blocker"});
  ASSERT_EQ(plat::writeFile(blocker, "in the way", 0644), "");
  const std::string target = paths::join({blocker, "Tindlewick"});
  const std::string pathNotFound = plat::systemMessage(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(plat::makeDirs(target, 0755), "mkdir " + target + ": " + pathNotFound);
  EXPECT_EQ(plat::makeDirs(blocker, 0755), "mkdir " + blocker + ": " + pathNotFound);
}

TEST(FilesWindows, WriteReadAndReplaceWholeFiles) {
  const std::string file = paths::join({scratchDir(), "state.json"});
  std::string big(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131);
  ASSERT_EQ(plat::writeFile(file, big, 0600), "");
  std::string back;
  ASSERT_EQ(plat::readFile(file, back), "");
  EXPECT_EQ(back, big);

  ASSERT_EQ(plat::replaceFile(file, "{\"new\": 1}", 0600), "");
  ASSERT_EQ(plat::readFile(file, back), "");
  EXPECT_EQ(back, "{\"new\": 1}");
  EXPECT_EQ(GetFileAttributesA((file + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);

  // A replace that cannot write its temporary file leaves the old content.
  HANDLE holder = CreateFileA((file + ".tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const std::string err = plat::replaceFile(file, "lost", 0600);
  CloseHandle(holder);
  EXPECT_EQ(err.rfind("open " + file + ".tmp: ", 0), 0u) << err;
  ASSERT_EQ(plat::readFile(file, back), "");
  EXPECT_EQ(back, "{\"new\": 1}");
}

TEST(FilesWindows, DeleteClearsReadOnlyAndReportsMissing) {
  const std::string file = paths::join({scratchDir(), "ro.txt"});
  ASSERT_EQ(plat::writeFile(file, "x", 0644), "");
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(plat::deleteFile(file));
  EXPECT_FALSE(plat::deleteFile(file));
}

TEST(FilesWindows, EnvironmentTellsUnsetFromEmpty) {
  SetEnvironmentVariableW(L"TW_TEST_SET", L"C:\\x\\\u00e9");
  SetEnvironmentVariableW(L"TW_TEST_UNSET", nullptr);
  std::string value;
  EXPECT_TRUE(plat::getEnv("TW_TEST_SET", value));
  EXPECT_EQ(value, "C:\\x\\\xc3\xa9");
  EXPECT_FALSE(plat::getEnv("TW_TEST_UNSET", value));
}

}  // namespace
