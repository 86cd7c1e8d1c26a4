/*
 * Checks two sets of pure text functions, one for Windows paths and one for file names, with
 * tables of input and expected result. The path tests cover joining, cleaning and taking the
 * parent, where separators, dots and roots are settled from the text alone. The name tests first
 * check that the names built for kept state files are recognised again, then that near misses are
 * rejected. The last test widens this to the temporary names a run may leave.
 */
#include <gtest/gtest.h>

#include "platform/kept_files.h"
#include "platform/paths.h"

namespace {

// Shared by the join, clean and parent tables; in the last two, base is the whole input.
struct JoinCase {
  const char* base;
  const char* expected;
};

TEST(Paths, JoinCleansLexically) {
  // ".." cancels the folder before it. At a drive root there is nothing to cancel, so
  // C:\..\..\Data becomes C:\Data, while a relative path keeps the surplus: a\..\..\b becomes
  // ..\b. A bare "C:" gains a backslash before the name.
  const JoinCase cases[] = {
      {"C:\\Users\\user\\AppData\\Local", "C:\\Users\\user\\AppData\\Local\\Tindlewick"},
      {"C:\\Users\\user\\AppData\\Local\\", "C:\\Users\\user\\AppData\\Local\\Tindlewick"},
      {"C:\\Users\\user\\AppData\\Local\\\\\\", "C:\\Users\\user\\AppData\\Local\\Tindlewick"},
      {"C:/Users/user/AppData/Local", "C:\\Users\\user\\AppData\\Local\\Tindlewick"},
      {"C:\\Users\\.\\user\\x\\..\\AppData\\Local", "C:\\Users\\user\\AppData\\Local\\Tindlewick"},
      {"C:\\..\\..\\Data", "C:\\Data\\Tindlewick"},
      {"\\\\server\\share\\profiles\\u", "\\\\server\\share\\profiles\\u\\Tindlewick"},
      {"//server/share//u/", "\\\\server\\share\\u\\Tindlewick"},
      {"relative\\dir", "relative\\dir\\Tindlewick"},
      {".", "Tindlewick"},
      {"..\\up", "..\\up\\Tindlewick"},
      {"a\\..\\..\\b", "..\\b\\Tindlewick"},
      {"C:", "C:\\Tindlewick"},
      {"\\rooted", "\\rooted\\Tindlewick"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paths::join({c.base, "Tindlewick"}), c.expected) << c.base;
  }
}

// The first part ends in a backslash, which must not be doubled when the next part is added.
TEST(Paths, JoinOfManyParts) {
  EXPECT_EQ(paths::join({"C:\\Users\\u\\AppData\\Roaming\\", "Microsoft", "Windows", "Start Menu", "Programs",
                         "Tindlewick.cmd"}),
            "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Tindlewick.cmd");
}

TEST(Paths, CleanAndParent) {
  // A path that cancels out completely becomes ".", never an empty string, but one with a root
  // stops at that root.
  const JoinCase clean[] = {
      {"", "."},        {"C:\\", "C:\\"},        {"\\\\", "\\"},   {"a\\.\\b\\", "a\\b"},
      {"C:\\a\\..", "C:\\"}, {"a\\..", "."}, {"\\\\srv\\sh", "\\\\srv\\sh"},
      {"..\\..\\up", "..\\..\\up"},  // ".." above ".." stays
      {"\\\\srv\\\\Local", "\\\\srv\\Local"},  // a doubled separator after the server: no empty share
  };
  for (const auto& c : clean) EXPECT_EQ(paths::clean(c.base), c.expected) << c.base;

  // The parent has no trailing backslash unless it is a root: a drive or a server share keeps it.
  const JoinCase parent[] = {
      {"C:\\a\\b\\state.json", "C:\\a\\b"},
      {"C:\\state.json", "C:\\"},
      {"state.json", "."},
      {"\\\\srv\\sh\\f", "\\\\srv\\sh\\"},
  };
  for (const auto& c : parent) EXPECT_EQ(paths::parent(c.base), c.expected) << c.base;
}

TEST(KeptStateNames, TheSimulatorsNamesAndNoOthers) {
  EXPECT_EQ(kept::keptStateName(1), "state.json.bad");
  EXPECT_EQ(kept::keptStateName(2), "state.json.bad.2");
  EXPECT_EQ(kept::keptStateName(kept::keptStateLimit), "state.json.bad.1000");
  // Builder and recogniser must agree on every number up to the limit of 1000. ASSERT stops at the
  // first mismatch instead of reporting each one.
  for (unsigned n = 1; n <= kept::keptStateLimit; ++n)
    ASSERT_TRUE(kept::isKeptStateName(kept::keptStateName(n))) << n;

  struct Case {
    const char* name;
    bool kept;
  };
  // Each number has one spelling: the first name is unnumbered, so .1 is refused, and so is the
  // leading zero in .02. 1001 is just over the limit.
  const Case cases[] = {
      {"STATE.JSON.BAD", true},    {"State.Json.Bad.7", true},  // Windows ignores letter case
      {"state.json", false},       {"state.json.tmp", false},   {"state.json.bad.1", false},
      {"state.json.bad.02", false}, {"state.json.bad.1001", false}, {"state.json.bad.", false},
      {"state.json.bad.2x", false}, {"state.json.bad2", false},   {"state.json.bad.-2", false},
      {"state.json.badx", false},  {"xstate.json.bad", false},   {"state.json.bad.99999", false},
      {"state.json.bad.2 ", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kept::isKeptStateName(c.name), c.kept) << c.name;
}

// What a run may leave in the install folder: the kept names and the
// temporary names of the three files written there, and nothing else.
TEST(KeptStateNames, LeftNamesAreTheKeptAndTheTemporaryOnes) {
  struct Case {
    const char* name;
    bool left;
  };
  // Numbering follows the same rule here: .tmp.2 is accepted but .tmp.1 and .tmp.1001 are not.
  // Only the state file has .bad names, so Tindlewick.exe.bad is refused.
  const Case cases[] = {
      {"state.json.bad.3", true},        {"state.json.tmp", true},        {"state.json.tmp.1000", true},
      {"Tindlewick.exe.tmp", true},      {"UNINSTALL.EXE.TMP.2", true},   {"state.json", false},
      {"Tindlewick.exe", false},         {"Uninstall.exe", false},        {"Tindlewick.cmd.tmp", false},
      {"Tindlewick.exe.tmp.1", false},   {"Uninstall.exe.tmp.1001", false}, {"mynotes.txt.tmp", false},
      {"Tindlewick.exe.bad", false},     {"state.json.tmpx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kept::isLeftName(c.name), c.left) << c.name;
  // Number 1 returns the path unchanged; higher numbers are appended after a dot.
  EXPECT_EQ(kept::numbered("C:\\x\\Uninstall.exe.tmp", 1), "C:\\x\\Uninstall.exe.tmp");
  EXPECT_EQ(kept::numbered("C:\\x\\Uninstall.exe.tmp", 12), "C:\\x\\Uninstall.exe.tmp.12");
}

}  // namespace
