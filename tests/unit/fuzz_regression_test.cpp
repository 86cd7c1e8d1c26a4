// Inputs that the fuzz targets of tests/fuzz/ found breaking a property, kept
// as cases so that the fault cannot come back unnoticed.
#include <gtest/gtest.h>

#include <string>

#include "platform/paths.h"

namespace {

struct CleanCase {
  std::string input;
  const char* expected;
};

// A relative path whose first element reads as a drive ("R:.") once the
// elements before it are gone must stay relative: cleaned to "R:." it would
// name the current folder of drive R, and a second clean would give "R:".
TEST(FuzzRegression, RelativePathNeverBecomesADrivePath) {
  const CleanCase cases[] = {
      // The fuzzer's input: the parts "./", "", "R:.", "", "" of a join of five.
      {"./\\\\R:.\\\\", ".\\R:."},
      {"a\\..\\C:x", ".\\C:x"},
      {"x/../C:/Windows", ".\\C:\\Windows"},
      {".\\C:", ".\\C:"},
      {".\\R:.\\y\\..", ".\\R:."},
      // Not a drive: left as they were.
      {"..\\C:x", "..\\C:x"},
      {".\\1:x", "1:x"},
      {"\\C:x", "\\C:x"},
      {"C:x", "C:x"},
  };
  for (const auto& c : cases) {
    const std::string once = paths::clean(c.input);
    EXPECT_EQ(once, c.expected) << c.input;
    EXPECT_EQ(paths::clean(once), once) << c.input << ": clean is idempotent";
  }
  EXPECT_EQ(paths::join({"./", "", "R:.", "", ""}), ".\\R:.");
  EXPECT_EQ(paths::parent("a\\..\\C:x\\state.json"), ".\\C:x");
  EXPECT_EQ(paths::parent("a\\..\\C:x"), ".");
}

}  // namespace
