// deleteFile, movePath and replaceFile on Unix links made in Wine's drive
// (tests/windows/run_link_tables.sh makes the fixture and names it in
// TW_LINK_FIXTURE): Wine shows a link to a file as a plain file and opens its
// target, so only the check of where the opened file lies keeps a delete or a
// move from reaching a file outside the folder.
//
// The fixture: install\ stands for the install folder, user\ for a user's
// folder beside it.
//   install\plain.txt, install\plain-move.txt             plain files
//   install\link-out, install\link-out-move   -> user\outside.txt, user\outside-move.txt
//   install\link-over                          -> user\over.txt
//   install\link-none, install\link-none-move, install\taken  -> user\missing (nothing)
//   install\saved, install\saved-2                      plain files
//   install\saved.tmp -> user\precious.txt; install\saved-2.tmp -> user\missing
//   install\below.txt, install\below-move.txt -> install\mine\below.txt, install\mine\below-move.txt
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace {

constexpr std::uint32_t notInItsFolder = 4395;  // ERROR_REPARSE_POINT_ENCOUNTERED

std::string fixture(const char* below) {
  const char* root = std::getenv("TW_LINK_FIXTURE");
  return root == nullptr ? std::string() : paths::join({root, below});
}

// The bytes at path, "<missing>" when it cannot be read.
std::string contents(const std::string& path) {
  std::string bytes;
  return plat::readFile(path, bytes) ? "<missing>" : bytes;
}

// Whether anything at all is at path, a link to nothing included: creating a
// file there fails (the system does not follow a link when it must create).
bool nameTaken(const std::string& path) {
  const std::u16string w = text::toUtf16(path);
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(w.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
  CloseHandle(h);
  DeleteFileW(reinterpret_cast<const wchar_t*>(w.c_str()));
  return false;
}

class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("TW_LINK_FIXTURE") == nullptr) GTEST_SKIP() << "run through tests/windows/run_link_tables.sh";
  }
};

// Each row: what the product's call answers (the code it branches on), what
// stays at the path, and the bytes of the file outside, which must never move
// or change.
TEST_F(Links, DeleteAndMoveActOnlyOnAFileOfTheFolder) {
  struct Row {
    const char* name;
    const char* path;    // below the fixture
    const char* moveTo;  // nullptr: deleteFile
    std::uint32_t code;
    const char* after;       // contents at path afterwards
    const char* outside;     // the user's file, below the fixture, that must keep its bytes
    const char* outsideHas;
  };
  const Row rows[] = {
      {"a plain file is deleted", "install\\plain.txt", nullptr, 0, "<missing>", nullptr, nullptr},
      {"a link to a file outside is not deleted", "install\\link-out", nullptr, notInItsFolder, "outside",
       "user\\outside.txt", "outside"},
      {"a link to nothing counts as gone", "install\\link-none", nullptr, ERROR_FILE_NOT_FOUND, "<missing>", nullptr,
       nullptr},
      {"a plain file is moved", "install\\plain-move.txt", "install\\state.json.bad", 0, "<missing>",
       "install\\state.json.bad", "plain-move"},
      {"a link to a file outside is not moved", "install\\link-out-move", "install\\state.json.bad.2",
       notInItsFolder, "outside-move", "user\\outside-move.txt", "outside-move"},
      {"a link to nothing is not there to move", "install\\link-none-move", "install\\state.json.bad.3",
       ERROR_FILE_NOT_FOUND, "<missing>", nullptr, nullptr},
      // Its target lies under the folder's path, but not directly in it.
      {"a link to a file of the same name one folder down is not deleted", "install\\below.txt", nullptr,
       notInItsFolder, "below", "install\\mine\\below.txt", "below"},
      {"a link to a file of the same name one folder down is not moved", "install\\below-move.txt",
       "install\\state.json.bad.4", notInItsFolder, "below-move", "install\\mine\\below-move.txt", "below-move"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = fixture(row.path);
    const std::uint32_t code =
        (row.moveTo == nullptr ? plat::deleteFile(path) : plat::movePath(path, fixture(row.moveTo))).code;
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(contents(path), row.after);
    if (row.outside != nullptr) EXPECT_EQ(contents(fixture(row.outside)), row.outsideHas);
    if (row.moveTo != nullptr && row.code != 0) EXPECT_FALSE(nameTaken(fixture(row.moveTo)));
  }
}

// A kept name taken by a link to nothing is taken: Wine's own rename would
// replace that link, the product's never does.
TEST_F(Links, AMoveNeverReplacesALinkToNothing) {
  const std::string from = fixture("install\\plain-taken.txt");
  const std::string taken = fixture("install\\taken");
  ASSERT_EQ(plat::writeFile(from, "mine", 0600).text, "");
  ASSERT_TRUE(nameTaken(taken));
  EXPECT_EQ(plat::movePath(from, taken).code, static_cast<std::uint32_t>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(contents(from), "mine");
  EXPECT_TRUE(nameTaken(taken));
  EXPECT_EQ(contents(taken), "<missing>");  // still the link to nothing
}

// The atomic save renames its temporary file over the path: over a link,
// Wine replaces the link itself, and the file it led to keeps its bytes.
TEST_F(Links, ReplacingALinkReplacesTheLinkNotItsTarget) {
  const std::string link = fixture("install\\link-over");
  ASSERT_EQ(contents(link), "over");
  EXPECT_EQ(plat::replaceFile(link, "{\"new\": 1}", 0600).text, "");
  EXPECT_EQ(contents(link), "{\"new\": 1}");
  EXPECT_EQ(contents(fixture("user\\over.txt")), "over");
  // Now a file of the folder: deleted as any other.
  EXPECT_EQ(plat::deleteFile(link).code, 0u);
  EXPECT_EQ(contents(fixture("user\\over.txt")), "over");
}

// A temporary file of the save that is a link (to a user's file, or to
// nothing) is neither written through nor replaced: the save fails, and
// the file it would have replaced keeps its bytes.
TEST_F(Links, ASaveNeverWritesThroughALinkAtItsTemporaryFile) {
  for (const char* name : {"install\\saved", "install\\saved-2"}) {
    SCOPED_TRACE(name);
    const std::string path = fixture(name);
    const std::string err = plat::replaceFile(path, "{\"new\": 1}", 0600).text;
    EXPECT_EQ(err.rfind("open " + path + ".tmp: ", 0), 0u) << err;
    EXPECT_EQ(contents(path), "saved");
    EXPECT_TRUE(nameTaken(path + ".tmp"));
  }
  EXPECT_EQ(contents(fixture("user\\precious.txt")), "precious");
}

}  // namespace
