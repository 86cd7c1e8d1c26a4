// deleteFile, movePath and writeFile on Unix links and hard links made in
// Wine's drive (tests/windows/run_link_tables.sh makes the fixture and names
// it in TW_LINK_FIXTURE): Wine shows a link to a file as a plain file and
// opens its target, so only the check of where the opened file lies, its name
// and its count of names keeps a delete or a move from reaching a user's
// file, and only a write made new and renamed over the name keeps a write
// from going through one.
//
// The fixture: install\ stands for the install folder, user\ for a user's
// folder beside it (see run_link_tables.sh for every name):
//   install\plain.txt, install\plain-move.txt             plain files
//   install\link-out, install\link-out-move   -> user\outside.txt, user\outside-move.txt
//   install\link-over                          -> user\over.txt
//   install\link-none, install\link-none-move, install\taken  -> user\missing (nothing)
//   install\saved, install\saved-2                      plain files
//   install\saved.tmp -> user\precious.txt; install\saved-2.tmp -> user\missing
//   install\below.txt, install\below-move.txt -> install\mine\below.txt, install\mine\below-move.txt
//   install\w-plain; install\w-out -> user\w-out.txt; install\w-none -> user\missing-w;
//   install\w-hard, d-hard, m-hard: hard links to user\<name>.txt;
//   install\w-same -> install\w-same-target.txt; install\w-taken.tmp -> user\precious-2.txt
//   install\notes-link, install\notes-link-2 -> install\mynotes.txt
//   Local\Tindlewick\state.json.bad -> Local\tindlewick\state.json.bad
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

// A write renames its new file over the path: over a link, Wine replaces the
// link itself, and the file it led to keeps its bytes.
TEST_F(Links, WritingOverALinkReplacesTheLinkNotItsTarget) {
  const std::string link = fixture("install\\link-over");
  ASSERT_EQ(contents(link), "over");
  EXPECT_EQ(plat::writeFile(link, "{\"new\": 1}", 0600).text, "");
  EXPECT_EQ(contents(link), "{\"new\": 1}");
  EXPECT_EQ(contents(fixture("user\\over.txt")), "over");
  // Now a file of the folder: deleted as any other.
  EXPECT_EQ(plat::deleteFile(link).code, 0u);
  EXPECT_EQ(contents(fixture("user\\over.txt")), "over");
}

// The one write (the install's files and the save alike) over each kind of
// name: the path holds the new bytes, and what a link led to keeps its own
// and its read-only mark; a link to nothing leads to nothing made.
TEST_F(Links, EveryWriteReplacesTheNameAndNeverWritesThroughIt) {
  struct Row {
    const char* name;
    const char* path;
    const char* other;  // the file the name led to, which keeps its bytes (nullptr: none)
    const char* otherHas;
  };
  const Row rows[] = {
      {"a plain file", "install\\w-plain", nullptr, nullptr},
      {"a link to a user's file outside", "install\\w-out", "user\\w-out.txt", "w-out"},
      {"a link to nothing", "install\\w-none", "user\\missing-w", "<missing>"},
      {"a hard link to a user's read-only file", "install\\w-hard", "user\\w-hard.txt", "w-hard"},
      {"a link to another file of the folder", "install\\w-same", "install\\w-same-target.txt", "same"},
  };
  const std::string readOnlyFile = fixture("user\\w-hard.txt");
  ASSERT_TRUE(SetFileAttributesW(reinterpret_cast<const wchar_t*>(text::toUtf16(readOnlyFile).c_str()),
                                 FILE_ATTRIBUTE_READONLY));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = fixture(row.path);
    const std::string bytes = std::string("new bytes for ") + row.path;
    EXPECT_EQ(plat::writeFile(path, bytes, 0755).text, "");
    EXPECT_EQ(contents(path), bytes);
    if (row.other != nullptr) EXPECT_EQ(contents(fixture(row.other)), row.otherHas);
    EXPECT_FALSE(nameTaken(path + ".tmp"));
  }
  const DWORD attrs = GetFileAttributesW(reinterpret_cast<const wchar_t*>(text::toUtf16(readOnlyFile).c_str()));
  EXPECT_NE(attrs, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attrs & FILE_ATTRIBUTE_READONLY, 0u) << "the user's file keeps its read-only mark";
  SetFileAttributesW(reinterpret_cast<const wchar_t*>(text::toUtf16(readOnlyFile).c_str()), FILE_ATTRIBUTE_NORMAL);
  // For run_link_tables.sh, which then checks what Wine cannot show: the names are no longer links.
  ASSERT_EQ(plat::writeFile(fixture("writes-ran"), "", 0600).text, "");
}

// A temporary name that is a link (to a user's file, or to nothing) never
// stops a write nor is written through: the write takes the next free name,
// and the link stays as it was.
TEST_F(Links, AWriteTakesTheNextTemporaryNameWhenALinkHoldsOne) {
  struct Row {
    const char* path;
    const char* tmpLeadsTo;  // what the link at path.tmp led to, which keeps its bytes
    const char* has;
  };
  const Row rows[] = {
      {"install\\saved", "user\\precious.txt", "precious"},
      {"install\\saved-2", nullptr, nullptr},
      {"install\\w-taken", "user\\precious-2.txt", "precious-2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const std::string path = fixture(row.path);
    EXPECT_EQ(plat::writeFile(path, "{\"new\": 1}", 0600).text, "");
    EXPECT_EQ(contents(path), "{\"new\": 1}");
    EXPECT_TRUE(nameTaken(path + ".tmp")) << "the link stays";
    EXPECT_FALSE(nameTaken(path + ".tmp.2")) << "the new file was renamed away";
    if (row.tmpLeadsTo != nullptr) EXPECT_EQ(contents(fixture(row.tmpLeadsTo)), row.has);
  }
}

// The checked delete and move refuse a file with a second name (a hard link)
// and a link to another file of the folder or of a folder whose name differs
// only in letter case: each answers 4395 and leaves everything as it was,
// read-only marks included.
TEST_F(Links, HardLinksAndLinksToOtherNamesAreRefused) {
  struct Row {
    const char* name;
    const char* path;
    const char* moveTo;  // nullptr: deleteFile
    const char* user;    // the user's file, which keeps its bytes and its mark
    const char* has;
  };
  const Row rows[] = {
      {"delete: a hard link to a user's read-only file", "install\\d-hard", nullptr, "user\\d-hard.txt", "d-hard"},
      {"move: a hard link to a user's read-only file", "install\\m-hard", "install\\state.json.bad.7",
       "user\\m-hard.txt", "m-hard"},
      {"delete: a link to a user's file of the same folder", "install\\notes-link", nullptr,
       "install\\mynotes.txt", "mynotes"},
      {"move: a link to a user's file of the same folder", "install\\notes-link-2", "install\\state.json.bad.8",
       "install\\mynotes.txt", "mynotes"},
      {"delete: a link to the same name in a folder that differs only in letter case",
       "Local\\Tindlewick\\state.json.bad", nullptr, "Local\\tindlewick\\state.json.bad", "cased"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::u16string user = text::toUtf16(fixture(row.user));
    const auto* userName = reinterpret_cast<const wchar_t*>(user.c_str());
    EXPECT_TRUE(SetFileAttributesW(userName, FILE_ATTRIBUTE_READONLY));
    const std::string path = fixture(row.path);
    const std::uint32_t code =
        (row.moveTo == nullptr ? plat::deleteFile(path) : plat::movePath(path, fixture(row.moveTo))).code;
    EXPECT_EQ(code, notInItsFolder);
    EXPECT_EQ(contents(path), row.has);
    EXPECT_EQ(contents(fixture(row.user)), row.has);
    EXPECT_NE(GetFileAttributesW(userName) & FILE_ATTRIBUTE_READONLY, 0u) << "the read-only mark stays";
    if (row.moveTo != nullptr) EXPECT_FALSE(nameTaken(fixture(row.moveTo)));
    SetFileAttributesW(userName, FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
