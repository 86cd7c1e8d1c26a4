// One table of the file layer's promises (platform/platform.h), built twice:
// natively against the fake file system and under Wine against the real
// functions. A row the fakes pass and Windows refuses fails under Wine; one
// Windows passes and the fakes refuse fails natively. Each row makes its
// files through fixture (file_fixture.h) in a folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/win_types.h"
#include "tests/contract/file_fixture.h"

namespace {

using namespace std::string_view_literals;

// Picks the plat call that act() makes for a row; look stands for two calls, pathKind and
// pathExists. A new value needs its own case in act(): without one the Outcome comes back
// untouched, and its code 0 would pass a row that expects success.
enum class Act { deleteFile, movePath, removeDir, readFile, writeFile, listFolder, tryOpenForWriting, look, makeDirs };

using Files = std::vector<std::pair<const char*, const char*>>;  // name below the row's folder, bytes or "<folder>"

// One case as plain data: what is there first, one act, and what must hold afterwards. The rows
// use designated initializers, which have to follow the order of declaration, so moving a member
// here breaks rows that name it. A row that leaves out act gets the first enumerator, deleteFile.
struct Row {
  const char* name;
  // A folder is listed before what goes into it, as sub comes before sub\deeper.txt.
  Files made = {};                 // in this order, before the act
  const char* held = nullptr;      // held open by another program that shares reading only
  Act act;
  // A view rather than a C string, so that it can carry a NUL. With the sv suffix "a.bin\0.txt"
  // keeps all 10 characters, where a const char* would end after the 5 of a.bin.
  std::string_view path;           // below the row's folder; "" is the folder itself
  // Has to be set in a movePath row: act() makes a string_view of it with no null check.
  const char* to = nullptr;        // movePath's new name, below the row's folder
  // Null in a readFile row that expects a failure, where the test then wants an empty answer.
  const char* bytes = nullptr;     // writeFile's bytes; readFile's answer
  // The default is success, so a row names codes only when the act must be refused. More than one
  // is listed where either will do: a move onto an existing file may answer 183 or 80. An empty
  // list would fail whatever the answer.
  std::vector<std::uint32_t> codes = {0};  // what the act may answer, any of them
  plat::PathKind kind = plat::PathKind::missing;  // look's answer (pathKind; pathExists unless missing)
  // Write these in sorted order: the test sorts the answer before it compares, but not this list.
  std::vector<std::string> names = {};            // listFolder's answer, in any order
  // Checked whether the act succeeded or was refused, so a refusal can list what it must have left
  // alone. A name not listed here is not looked at.
  Files after = {};                // bytes, "<folder>" or "<missing>" afterwards
};

constexpr auto kFolder = plat::PathKind::folder;
constexpr auto kFile = plat::PathKind::file;

// Rows do not build on each other; each one makes what it needs. For example, "move: onto an
// existing file" starts with a.bin holding a and b.bin holding b, accepts either of two codes, and
// then wants both files with their old bytes, which shows that movePath refuses rather than
// replaces.
const Row rows[] = {
    // ---- deleteFile
    {.name = "delete: a file", .made = {{"a.bin", "a"}}, .act = Act::deleteFile, .path = "a.bin",
     .after = {{"a.bin", "<missing>"}}},
    {.name = "delete: a missing file", .act = Act::deleteFile, .path = "a.bin", .codes = {win::ERROR_FILE_NOT_FOUND}},
    {.name = "delete: in a missing folder", .act = Act::deleteFile, .path = "no\\x.exe",
     .codes = {win::ERROR_PATH_NOT_FOUND}},
    {.name = "delete: a file held open elsewhere", .made = {{"a.bin", "a"}}, .held = "a.bin", .act = Act::deleteFile,
     .path = "a.bin", .codes = {win::ERROR_SHARING_VIOLATION}, .after = {{"a.bin", "a"}}},
    {.name = "delete: a folder", .made = {{"sub", "<folder>"}}, .act = Act::deleteFile, .path = "sub",
     .codes = {win::ERROR_ACCESS_DENIED}, .after = {{"sub", "<folder>"}}},
    // ---- movePath
    {.name = "move: a file within its folder", .made = {{"a.bin", "a"}}, .act = Act::movePath, .path = "a.bin",
     .to = "b.bin", .after = {{"a.bin", "<missing>"}, {"b.bin", "a"}}},
    {.name = "move: onto an existing file", .made = {{"a.bin", "a"}, {"b.bin", "b"}}, .act = Act::movePath,
     .path = "a.bin", .to = "b.bin", .codes = {win::ERROR_ALREADY_EXISTS, win::ERROR_FILE_EXISTS},
     .after = {{"a.bin", "a"}, {"b.bin", "b"}}},
    {.name = "move: onto a folder", .made = {{"a.bin", "a"}, {"b.bin", "<folder>"}}, .act = Act::movePath,
     .path = "a.bin", .to = "b.bin", .codes = {win::ERROR_ALREADY_EXISTS, win::ERROR_FILE_EXISTS},
     .after = {{"a.bin", "a"}, {"b.bin", "<folder>"}}},
    {.name = "move: into a missing folder", .made = {{"a.bin", "a"}}, .act = Act::movePath, .path = "a.bin",
     .to = "no\\a.bin", .codes = {win::ERROR_PATH_NOT_FOUND}, .after = {{"a.bin", "a"}}},
    {.name = "move: nothing to move", .act = Act::movePath, .path = "missing", .to = "c.bin",
     .codes = {win::ERROR_FILE_NOT_FOUND}, .after = {{"c.bin", "<missing>"}}},
    {.name = "move: a file held open elsewhere", .made = {{"a.bin", "a"}}, .held = "a.bin", .act = Act::movePath,
     .path = "a.bin", .to = "b.bin", .codes = {win::ERROR_SHARING_VIOLATION},
     .after = {{"a.bin", "a"}, {"b.bin", "<missing>"}}},
    {.name = "move: a folder is not moved", .made = {{"sub", "<folder>"}, {"sub\\notes.txt", "mine"}},
     .act = Act::movePath, .path = "sub", .to = "moved", .codes = {win::ERROR_ACCESS_DENIED},
     .after = {{"sub\\notes.txt", "mine"}, {"moved", "<missing>"}}},
    // ---- removeDir
    {.name = "rmdir: not empty", .made = {{"a.bin", "a"}}, .act = Act::removeDir, .path = "",
     .codes = {win::ERROR_DIR_NOT_EMPTY}, .after = {{"a.bin", "a"}}},
    {.name = "rmdir: empty", .made = {{"sub", "<folder>"}, {"other", "<folder>"}}, .act = Act::removeDir,
     .path = "sub", .after = {{"sub", "<missing>"}, {"other", "<folder>"}}},
    {.name = "rmdir: missing", .act = Act::removeDir, .path = "sub", .codes = {win::ERROR_FILE_NOT_FOUND}},
    {.name = "rmdir: its parent missing", .act = Act::removeDir, .path = "no\\sub",
     .codes = {win::ERROR_PATH_NOT_FOUND}},
    {.name = "rmdir: a file", .made = {{"a.bin", "a"}}, .act = Act::removeDir, .path = "a.bin",
     .codes = {win::ERROR_DIRECTORY}, .after = {{"a.bin", "a"}}},
    // ---- readFile
    {.name = "read: a file", .made = {{"a.bin", "abc"}}, .act = Act::readFile, .path = "a.bin", .bytes = "abc"},
    {.name = "read: a file held open elsewhere that shares reading", .made = {{"a.bin", "abc"}}, .held = "a.bin",
     .act = Act::readFile, .path = "a.bin", .bytes = "abc"},
    {.name = "read: a missing file", .act = Act::readFile, .path = "none", .codes = {win::ERROR_FILE_NOT_FOUND}},
    {.name = "read: in a missing folder", .act = Act::readFile, .path = "no\\none",
     .codes = {win::ERROR_PATH_NOT_FOUND}},
    {.name = "read: a folder", .made = {{"sub", "<folder>"}}, .act = Act::readFile, .path = "sub",
     .codes = {win::ERROR_ACCESS_DENIED}},
    // ---- writeFile
    {.name = "write: a new file", .act = Act::writeFile, .path = "state.json", .bytes = "{}",
     .after = {{"state.json", "{}"}}},
    {.name = "write: over a file", .made = {{"state.json", "old"}}, .act = Act::writeFile, .path = "state.json",
     .bytes = "new", .after = {{"state.json", "new"}}},
    {.name = "write: a file held open elsewhere", .made = {{"state.json", "old"}}, .held = "state.json",
     .act = Act::writeFile, .path = "state.json", .bytes = "new", .codes = {win::ERROR_SHARING_VIOLATION},
     .after = {{"state.json", "old"}}},
    {.name = "write: in a missing folder", .act = Act::writeFile, .path = "no\\state.json", .bytes = "{}",
     .codes = {win::ERROR_PATH_NOT_FOUND}},
    {.name = "write: over a folder", .made = {{"sub", "<folder>"}}, .act = Act::writeFile, .path = "sub",
     .bytes = "{}", .codes = {win::ERROR_ACCESS_DENIED}, .after = {{"sub", "<folder>"}}},
    // ---- listFolder: only what is directly in the folder
    {.name = "list: a folder", .made = {{"a.bin", "a"}, {"sub", "<folder>"}, {"sub\\deeper.txt", "x"}},
     .act = Act::listFolder, .path = "", .names = {"a.bin", "sub"}},
    {.name = "list: an empty folder", .made = {{"sub", "<folder>"}}, .act = Act::listFolder, .path = "sub"},
    {.name = "list: a missing folder", .act = Act::listFolder, .path = "none", .codes = {win::ERROR_PATH_NOT_FOUND}},
    // Wine answers ERROR_INVALID_NAME where Windows answers ERROR_DIRECTORY.
    {.name = "list: a file", .made = {{"a.bin", "a"}}, .act = Act::listFolder, .path = "a.bin",
     .codes = {win::ERROR_DIRECTORY, win::ERROR_INVALID_NAME}},
    // ---- tryOpenForWriting
    {.name = "open for writing: a file", .made = {{"a.bin", "a"}}, .act = Act::tryOpenForWriting, .path = "a.bin",
     .after = {{"a.bin", "a"}}},
    {.name = "open for writing: a file held open elsewhere", .made = {{"a.bin", "a"}}, .held = "a.bin",
     .act = Act::tryOpenForWriting, .path = "a.bin", .codes = {win::ERROR_SHARING_VIOLATION}},
    {.name = "open for writing: a folder", .made = {{"sub", "<folder>"}}, .act = Act::tryOpenForWriting,
     .path = "sub", .codes = {win::ERROR_ACCESS_DENIED}},
    {.name = "open for writing: nothing there", .act = Act::tryOpenForWriting, .path = "state.json",
     .codes = {win::ERROR_FILE_NOT_FOUND}},
    // ---- pathKind and pathExists
    {.name = "look: a file", .made = {{"a.bin", "a"}}, .act = Act::look, .path = "a.bin", .kind = kFile},
    {.name = "look: a folder", .act = Act::look, .path = "", .kind = kFolder},
    {.name = "look: a missing file", .act = Act::look, .path = "state.json"},
    {.name = "look: a missing folder on the way", .act = Act::look, .path = "no\\state.json"},
    // ---- makeDirs
    {.name = "makeDirs: with its parents", .act = Act::makeDirs, .path = "a\\b\\c", .after = {{"a\\b\\c", "<folder>"}}},
    {.name = "makeDirs: there already", .made = {{"sub", "<folder>"}}, .act = Act::makeDirs, .path = "sub",
     .after = {{"sub", "<folder>"}}},
    {.name = "makeDirs: below a file", .made = {{"a.bin", "a"}}, .act = Act::makeDirs, .path = "a.bin\\Tindlewick",
     .codes = {win::ERROR_PATH_NOT_FOUND}, .after = {{"a.bin", "a"}}},
    // ---- a name holding a NUL names nothing, never the shorter name before it
    {.name = "NUL: delete", .made = {{"a.bin", "a"}}, .act = Act::deleteFile, .path = "a.bin\0.txt"sv,
     .codes = {win::ERROR_FILE_NOT_FOUND, win::ERROR_PATH_NOT_FOUND, win::ERROR_INVALID_NAME},
     .after = {{"a.bin", "a"}}},
    {.name = "NUL: move", .made = {{"a.bin", "a"}, {"b.bin", "b"}}, .act = Act::movePath, .path = "a.bin\0.txt"sv,
     .to = "c.bin", .codes = {win::ERROR_FILE_NOT_FOUND, win::ERROR_PATH_NOT_FOUND, win::ERROR_INVALID_NAME},
     .after = {{"a.bin", "a"}, {"c.bin", "<missing>"}}},
    {.name = "NUL: read", .made = {{"a.bin", "a"}}, .act = Act::readFile, .path = "a.bin\0.txt"sv,
     .codes = {win::ERROR_FILE_NOT_FOUND, win::ERROR_PATH_NOT_FOUND, win::ERROR_INVALID_NAME}},
    {.name = "NUL: write", .made = {{"a.bin", "a"}}, .act = Act::writeFile, .path = "a.bin\0.txt"sv, .bytes = "new",
     .codes = {win::ERROR_FILE_NOT_FOUND, win::ERROR_PATH_NOT_FOUND, win::ERROR_INVALID_NAME},
     .after = {{"a.bin", "a"}}},
    {.name = "NUL: rmdir", .made = {{"sub", "<folder>"}}, .act = Act::removeDir, .path = "sub\0x"sv,
     .codes = {win::ERROR_FILE_NOT_FOUND, win::ERROR_PATH_NOT_FOUND, win::ERROR_INVALID_NAME},
     .after = {{"sub", "<folder>"}}},
    {.name = "NUL: makeDirs", .made = {{"sub", "<folder>"}}, .act = Act::makeDirs, .path = "sub\0x"sv,
     .codes = {win::ERROR_PATH_NOT_FOUND, win::ERROR_INVALID_NAME}},
    {.name = "NUL: look", .made = {{"a.bin", "a"}}, .act = Act::look, .path = "a.bin\0.txt"sv},
};

// Places a row's name in its folder. The empty name gives the folder itself without a call to
// join, which is how a row lists, removes or looks at its own folder.
std::string below(const std::string& folder, std::string_view name) {
  return name.empty() ? folder : paths::join({folder, name});
}

// One shape for the answers of all the acts. An act fills only the members it has an answer for
// and the others keep these defaults, so the test compares kind, exists, bytes and names only for
// the acts that set them.
struct Outcome {
  // Stays 0 for look, whose two calls give no code here; the look rows leave codes at its default,
  // so they still match.
  std::uint32_t code = 0;
  plat::PathKind kind = plat::PathKind::missing;
  bool exists = false;
  std::string bytes;
  std::vector<std::string> names;
};

// Makes the row's call and gathers its answer without judging it; the comparing is left to the
// test. Of an Error only the number is kept, so the table holds nothing about the wording of
// messages.
Outcome act(const Row& row, const std::string& folder) {
  // A NUL in the name is passed on as it is: refusing such a name is the job of the call under
  // test.
  const std::string path = below(folder, row.path);
  Outcome out;
  switch (row.act) {
    case Act::deleteFile:
      out.code = plat::deleteFile(path).code;
      break;
    case Act::movePath:
      out.code = plat::movePath(path, below(folder, row.to)).code;
      break;
    case Act::removeDir:
      out.code = plat::removeDir(path).code;
      break;
    case Act::readFile:
      // The bytes start out empty and are compared after a failure too, so a read that is refused
      // must not leave part of an answer behind.
      out.code = plat::readFile(path, out.bytes).code;
      break;
    case Act::writeFile:
      out.code = plat::writeFile(path, row.bytes, 0644).code;
      break;
    case Act::listFolder:
      // The rows for a missing folder and for a file expect no names, so a listing that fails has
      // to clear this entry as well.
      out.names = {"stale"};  // what a listing answers replaces what was there
      out.code = plat::listFolder(path, out.names).code;
      break;
    case Act::tryOpenForWriting:
      out.code = plat::tryOpenForWriting(path).code;
      break;
    case Act::look:
      // Both are asked about the same path, so that the test can hold the two answers against one
      // row.
      out.kind = plat::pathKind(path);
      out.exists = plat::pathExists(path);
      break;
    case Act::makeDirs:
      // For a\b\c neither a nor a\b is made beforehand, so this one call has to create the parents
      // too.
      out.code = plat::makeDirs(path, 0755).code;
      break;
  }
  return out;
}

// Takes each row through the same steps: make the files, hold one if asked, act, let go, compare.
// The checks are EXPECT rather than ASSERT, so a row that fails is reported and the rows after it
// still run.
TEST(FileContract, EveryRowOnTheFakesAndOnWindows) {
  int index = 0;
  for (const Row& row : rows) {
    // All rows share one test, so this adds the row's name to any failure in its turn of the loop;
    // without it the message would not tell which row broke.
    SCOPED_TRACE(row.name);
    // The number follows the row's place in the table, so a row inserted earlier shifts the
    // numbers of those after it.
    const std::string folder = fixture::freshFolder(index++);
    for (const auto& [name, bytes] : row.made) {
      // Made a std::string first because comparing two const char* would compare addresses, not
      // characters. The marker is reserved: a row cannot make a file with exactly these bytes.
      if (std::string(bytes) == "<folder>")
        fixture::putFolder(below(folder, name));
      else
        fixture::putFile(below(folder, name), bytes);
    }
    // Comes after the files are made, since the held file is one of them, and before the act,
    // which has to meet it already open.
    if (row.held != nullptr) fixture::hold(below(folder, row.held));
    Outcome out = act(row, folder);
    // Ends the hold before the contents are compared and before the next row starts. It is called
    // for rows that held nothing too, so it has to accept that.
    fixture::release();

    // Any listed code passes, and the message prints both the answer and the whole list.
    EXPECT_NE(std::find(row.codes.begin(), row.codes.end(), out.code), row.codes.end())
        << "answered " << out.code << ", want " << ::testing::PrintToString(row.codes);
    if (row.act == Act::look) {
      EXPECT_EQ(out.kind, row.kind);
      // Derived from kind, so a row cannot state it separately: a file or a folder must exist, and
      // missing must not.
      EXPECT_EQ(out.exists, row.kind != plat::PathKind::missing);
    }
    if (row.act == Act::readFile) {
      // A null pointer cannot be compared with a string, so a row without bytes is read as wanting
      // an empty answer.
      EXPECT_EQ(out.bytes, row.bytes != nullptr ? row.bytes : "");
    }
    if (row.act == Act::listFolder) {
      // The order of a listing is not part of the promise: sub, a.bin becomes a.bin, sub and
      // matches the row.
      std::sort(out.names.begin(), out.names.end());
      // The lists must match in full, so a name from deeper down, such as deeper.txt, fails the
      // row just as a lost one does.
      EXPECT_EQ(out.names, row.names);
    }
    // The fixture has to answer with the same markers the rows use, so one comparison covers
    // bytes, folders and absence. For "move: a file within its folder" it wants "<missing>" for
    // a.bin and then a for b.bin. The name is printed because a row can list several.
    for (const auto& [name, bytes] : row.after) EXPECT_EQ(fixture::contents(below(folder, name)), bytes) << name;
  }
}

}  // namespace
