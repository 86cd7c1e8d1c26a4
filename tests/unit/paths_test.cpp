#include <gtest/gtest.h>

#include "platform/paths.h"

namespace {

struct JoinCase {
  const char* base;
  const char* expected;
};

TEST(Paths, JoinCleansLexically) {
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

TEST(Paths, JoinOfManyParts) {
  EXPECT_EQ(paths::join({"C:\\Users\\u\\AppData\\Roaming\\", "Microsoft", "Windows", "Start Menu", "Programs",
                         "Tindlewick.cmd"}),
            "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Tindlewick.cmd");
}

TEST(Paths, CleanAndParent) {
  const JoinCase clean[] = {
      {"", "."},        {"C:\\", "C:\\"},        {"\\\\", "\\"},   {"a\\.\\b\\", "a\\b"},
      {"C:\\a\\..", "C:\\"}, {"a\\..", "."}, {"\\\\srv\\sh", "\\\\srv\\sh"},
      {"..\\..\\up", "..\\..\\up"},  // ".." above ".." stays
      {"\\\\srv\\\\Local", "\\\\srv\\Local"},  // a doubled separator after the server: no empty share
  };
  for (const auto& c : clean) EXPECT_EQ(paths::clean(c.base), c.expected) << c.base;

  const JoinCase parent[] = {
      {"C:\\a\\b\\state.json", "C:\\a\\b"},
      {"C:\\state.json", "C:\\"},
      {"state.json", "."},
      {"\\\\srv\\sh\\f", "\\\\srv\\sh\\"},
  };
  for (const auto& c : parent) EXPECT_EQ(paths::parent(c.base), c.expected) << c.base;
}

}  // namespace
