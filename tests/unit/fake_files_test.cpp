// The fake file system keeps the Windows rules that the uninstall depends on,
// so a native test fails where Windows would. The rules that real files in a
// scratch folder can show are rows of the contract table, which runs on both
// (tests/contract/file_contract_test.cpp); here are those only the fakes can
// set up: a running program, other drives and shares, links, injected
// failures, the current directory, a file held for a number of sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/fakes/fake.h"

namespace {

const std::string kFolder = "C:\\Users\\user\\AppData\\Local\\Tindlewick";
const std::string kFile = kFolder + "\\Uninstall.exe";
const std::string kTemp = "C:\\Users\\user\\AppData\\Local\\Temp";

// The one error value: true exactly when something failed, whether the
// failure has a system code, a text, or both.
TEST(ErrorValue, ConvertsToTrueExactlyWhenSomethingFailed) {
  const struct {
    plat::Error err;
    bool failed;
  } rows[] = {
      {{}, false},
      {{win::ERROR_FILE_NOT_FOUND, ""}, true},             // a removal's failure: the code only
      {{0, "GetTempPathW: no temporary folder"}, true},    // a failure of our own: the text only
      {{win::ERROR_ACCESS_DENIED, "open x: Access is denied."}, true},
  };
  for (const auto& row : rows) EXPECT_EQ(static_cast<bool>(row.err), row.failed) << row.err.code << " " << row.err.text;

  // As the layer fills it: the removal functions the code alone, the others
  // the code and the text a box would show.
  fake::reset();
  const plat::Error removed = plat::deleteFile(kFile);
  EXPECT_TRUE(removed);
  EXPECT_EQ(removed.code, win::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(removed.text, "");
  std::string bytes;
  const plat::Error read = plat::readFile(kFile, bytes);
  EXPECT_EQ(read.code, win::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(read.text, "open " + kFile + ": The system cannot find the path specified.");
}

struct RuleCase {
  const char* name;
  std::function<void()> arrange;
  std::function<std::uint32_t()> act;
  std::uint32_t code;
  std::function<bool()> after;   // what must hold afterwards
};

// The code readFile gives for path (kFile when not given).
std::uint32_t readCode(const std::string& path = kFile) {
  std::string bytes;
  return plat::readFile(path, bytes).code;
}

TEST(FakeFiles, KeepWindowsRules) {
  auto fileThere = [] { return fake::exists(kFile) && fake::fileBytes(kFile) == "image"; };
  const RuleCase cases[] = {
      {"delete: a running program's file", [] { fake::exe = kFile; }, [] { return plat::deleteFile(kFile).code; },
       win::ERROR_ACCESS_DENIED, fileThere},
      {"delete: a file marked running", [] { fake::files[kFile].running = true; },
       [] { return plat::deleteFile(kFile).code; }, win::ERROR_ACCESS_DENIED, fileThere},
      {"write: a running program's file", [] { fake::exe = kFile; },
       [] { return plat::writeFile(kFile, "x", 0644).code; }, win::ERROR_SHARING_VIOLATION, fileThere},
      {"move: a running program's file within its volume", [] { fake::exe = kFile; },
       [] { return plat::movePath(kFile, kTemp + "\\moved.exe").code; }, 0,
       [] { return !fake::exists(kFile) && fake::files[kTemp + "\\moved.exe"].running; }},
      {"move: to another drive", [] { fake::putDir("D:\\Temp"); },
       [] { return plat::movePath(kFile, "D:\\Temp\\moved.exe").code; }, win::ERROR_NOT_SAME_DEVICE, fileThere},
      {"move: to another share", [] {
         fake::putFile("\\\\server\\a\\f.exe", "image");
         fake::putDir("\\\\server\\b\\dir");
       },
       [] { return plat::movePath("\\\\server\\a\\f.exe", "\\\\server\\b\\dir\\f.exe").code; },
       win::ERROR_NOT_SAME_DEVICE, [] { return fake::exists("\\\\server\\a\\f.exe"); }},
      {"rmdir: an injected failure", [] { fake::files.erase(kFile); fake::fail("rmdir", kFolder, 32); },
       [] { return plat::removeDir(kFolder).code; }, win::ERROR_SHARING_VIOLATION, [] { return fake::exists(kFolder); }},
      {"rmdir: the current directory", [] {
         fake::files.erase(kFile);
         fake::cwd = kFolder;
       },
       [] { return plat::removeDir(kFolder).code; }, win::ERROR_SHARING_VIOLATION, [] { return fake::exists(kFolder); }},
      {"rmdir: once the current directory is elsewhere", [] {
         fake::files.erase(kFile);
         fake::cwd = kFolder;
       },
       [] {
         const std::uint32_t moved = plat::setCurrentDir(fake::systemFolder).code;
         return moved != 0 ? moved : plat::removeDir(kFolder).code;
       },
       0, [] { return !fake::exists(kFolder) && fake::cwd == "C:\\Windows\\System32"; }},
      {"chdir: into a file", [] {}, [] { return plat::setCurrentDir(kFile).code; }, win::ERROR_DIRECTORY,
       [] { return fake::cwd == "C:\\"; }},
      {"rmdir: a link takes only the link away, what was below it stays at its target", [] {
         fake::files[kFolder].link = true;
         fake::files[kFolder].target = "D:\\Tindlewick";
       },
       [] { return plat::removeDir(kFolder).code; }, 0,
       [] { return !fake::exists(kFolder) && !fake::exists(kFile) && fake::fileBytes("D:\\Tindlewick\\Uninstall.exe") == "image"; }},
      {"move: from below a link to another drive", [] {
         fake::files[kFolder].link = true;
         fake::files[kFolder].target = "D:\\Tindlewick";
       },
       [] { return plat::movePath(kFile, kTemp + "\\moved.exe").code; }, win::ERROR_NOT_SAME_DEVICE, fileThere},
      {"move: an injected failure", [] { fake::fail("move", kFile, 5); },
       [] { return plat::movePath(kFile, kTemp + "\\moved.exe").code; }, win::ERROR_ACCESS_DENIED, fileThere},
      {"read: a file held with no sharing", [] { fake::files[kFile].lockedSleeps = 2; }, [] { return readCode(); },
       win::ERROR_SHARING_VIOLATION,
       [] { return fake::files[kFile].lockedSleeps == 2; }},
      {"read: held until two sleeps have passed", [] { fake::files[kFile].lockedSleeps = 2; },
       [] {
         plat::sleepMs(30);
         const std::uint32_t early = readCode();
         plat::sleepMs(30);
         return early != 0 ? readCode() : 99u;
       },
       0, fileThere},
      {"read: held for good", [] { fake::files[kFile].lockedSleeps = fake::Node::lockedForGood; },
       [] {
         for (int i = 0; i < 20; ++i) plat::sleepMs(30);
         return readCode();
       },
       win::ERROR_SHARING_VIOLATION, fileThere},
      {"move: a file held with no sharing", [] { fake::files[kFile].lockedSleeps = fake::Node::lockedForGood; },
       [] { return plat::movePath(kFile, kTemp + "\\moved.exe").code; }, win::ERROR_SHARING_VIOLATION, fileThere},
  };
  for (const auto& c : cases) {
    fake::reset();
    fake::putFile(kFile, "image");
    fake::putDir(kTemp);
    c.arrange();
    EXPECT_EQ(c.act(), c.code) << c.name;
    EXPECT_TRUE(c.after()) << c.name;
  }
}

TEST(FakeFiles, KindsAndFullPaths) {
  fake::reset();
  fake::putFile(kFile, "image");
  fake::putDir("C:\\Link");
  fake::files["C:\\Link"].link = true;
  EXPECT_EQ(plat::pathKind(kFile), plat::PathKind::file);
  EXPECT_EQ(plat::pathKind(kFolder), plat::PathKind::folder);
  EXPECT_EQ(plat::pathKind("C:\\Link"), plat::PathKind::link);
  EXPECT_EQ(plat::pathKind(kFolder + "\\state.json"), plat::PathKind::missing);
  fake::cwd = "C:\\Users\\user";
  std::string full;
  EXPECT_TRUE(plat::ok(plat::fullPath("AppData\\Local\\..\\Local\\Tindlewick", full)));
  EXPECT_EQ(full, kFolder);
  EXPECT_TRUE(plat::ok(plat::fullPath("D:\\x\\.\\y", full)));
  EXPECT_EQ(full, "D:\\x\\y");
  fake::systemFolder = "";
  EXPECT_FALSE(plat::ok(plat::systemDir(full)));
}

// Identity: one folder by every text that names it, another for a copy or a
// folder made again; the aliases hold for the other functions too.
TEST(FakeFiles, IdentityFollowsTheFolderNotItsText) {
  fake::reset();
  fake::putFile(kFile, "image");
  fake::putFile("C:\\Backup\\Tindlewick\\Uninstall.exe", "image");
  fake::aliases["C:\\USERS\\USER\\APPDATA\\LOCAL\\TINDLEWICK"] = kFolder;  // another letter case
  fake::aliases["S:"] = "C:\\Users\\user\\AppData\\Local";                   // subst S: for Local
  auto identity = [](const std::string& path) {
    plat::FileIdentity id;
    const std::uint32_t code = plat::fileIdentity(path, id).code;
    EXPECT_EQ(code, 0u) << path;
    return id;
  };
  const plat::FileIdentity folder = identity(kFolder);
  EXPECT_EQ(identity("C:\\USERS\\USER\\APPDATA\\LOCAL\\TINDLEWICK"), folder);
  EXPECT_EQ(identity("S:\\Tindlewick"), folder);
  EXPECT_FALSE(identity("C:\\Backup\\Tindlewick") == folder) << "a copy";
  EXPECT_FALSE(identity(kFile) == folder);
  EXPECT_EQ(plat::deleteFile("S:\\Tindlewick\\Uninstall.exe").code, 0u);
  EXPECT_FALSE(fake::exists(kFile));
  EXPECT_EQ(plat::removeDir("S:\\Tindlewick").code, 0u);
  fake::putDir(kFolder);
  EXPECT_FALSE(identity(kFolder) == folder) << "removed and made again";
  plat::FileIdentity untouched{7, 7};
  EXPECT_EQ(plat::fileIdentity(kFolder + "\\gone", untouched).code, win::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(untouched, (plat::FileIdentity{7, 7}));
  // A rename keeps it, as on Windows.
  fake::putFile(kFolder + "\\a", "x");
  const plat::FileIdentity a = identity(kFolder + "\\a");
  ASSERT_EQ(plat::movePath(kFolder + "\\a", kFolder + "\\b").code, 0u);
  EXPECT_EQ(identity(kFolder + "\\b"), a);
}

// What a listing names is a row of the contract table
// (tests/contract/file_contract_test.cpp); a path whose kind cannot be told
// is only the fakes'.
TEST(FakeFiles, AKindThatCannotBeToldStillExists) {
  fake::reset();
  fake::putFile(kFolder + "\\sub\\deeper.txt", "x");
  fake::files[kFolder + "\\sub"].unknownKind = true;
  EXPECT_EQ(plat::pathKind(kFolder + "\\sub"), plat::PathKind::unknown);
  EXPECT_TRUE(plat::pathExists(kFolder + "\\sub"));
}

TEST(FakeFiles, ExistenceAndTheTemporaryFolder) {
  fake::reset();
  fake::putFile(kFile, "image");
  EXPECT_TRUE(plat::pathExists(kFile));
  EXPECT_TRUE(plat::pathExists(kFolder));
  EXPECT_FALSE(plat::pathExists(kFolder + "\\state.json"));
  std::string temp = "unchanged";
  EXPECT_FALSE(plat::ok(plat::tempDir(temp)));
  EXPECT_EQ(temp, "unchanged");
  fake::temp = kTemp + "\\";
  EXPECT_TRUE(plat::ok(plat::tempDir(temp)));
  EXPECT_EQ(temp, kTemp + "\\");
}

}  // namespace
