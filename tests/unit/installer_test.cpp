// TindlewickSetup: command line, layout, install, launcher, uninstall entry
// and uninstall, run against the fakes. Expected texts come from
// expected_texts.h, written by hand rather than taken from the product.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "installer/installer.h"
#include "tests/fakes/fake.h"
#include "tests/fakes/fake_registry.h"
#include "tests/unit/expected_texts.h"
#include "tests/unit/installer_fixture.h"

namespace inst {
namespace {

using expected::installQuestion;
using expected::installSuccess;
using expected::uninstallQuestion;

// The call-log lines of a box (owner NULL, flags in hex), to check the boxes
// and the start in the order they come: the start only after the success box.
std::string boxLine(std::uint32_t flags, const std::string& caption, const std::string& text) {
  // Prints only the low byte of flags, as two digits: 0x24 gives "24", first 0x24 >> 4 & 0xF = 2
  // and then 0x24 & 0xF = 4. The shift binds tighter than the &, so no parentheses are needed.
  // Flags above 0xFF would lose their upper digits here.
  static const char digits[] = "0123456789abcdef";
  return std::string("MessageBoxW owner=0x0 flags=0x") + digits[flags >> 4 & 0xF] + digits[flags & 0xF] +
         " caption=" + caption + " text=" + text;
}
const std::string kInstallQuestionLine =
    boxLine(expected::installQuestionFlags, expected::setupCaption, installQuestion);
const std::string kInstallSuccessLine = boxLine(expected::installSuccessFlags, expected::setupCaption, installSuccess);
// Takes just the text that follows the common prefix, so the tables below can list bare errors
// such as "mkdir ...: Access is denied." and still be compared with a whole logged line.
std::string failureLine(const std::string& error) {
  return boxLine(expected::installFailureFlags, expected::setupCaption, expected::installFailurePrefix + error);
}

// REG_DWORD 1 as Windows stores it: four bytes, little-endian.
const std::string kDword1("\x01\0\0\0", 4);

// Filters the call log down to boxes and program starts and keeps their order. Comparing the
// result with a full list therefore checks the count, the order and the exact text at once, while
// file and registry calls in between do not matter. The rfind with position 0 is a prefix test: it
// matches at the start of the line or not at all.
std::vector<std::string> boxCallsAndStarts() {
  std::vector<std::string> out;
  for (const auto& c : fake::calls)
    if (c.rfind("MessageBoxW", 0) == 0 || c.rfind("startProcess", 0) == 0) out.push_back(c);
  return out;
}

// The fake file system holds what it held before: the same paths, each with
// the same bytes.
void expectFilesAsBefore(const std::map<std::string, fake::Node>& before) {
  // The path lists are compared first, so that an added or a removed file shows up by name. Both
  // maps iterate in key order, so equal sets of paths give equal vectors. The bytes are then
  // compared for the paths that existed before; modes are not part of the comparison.
  std::vector<std::string> now, was;
  for (const auto& [path, node] : fake::files) now.push_back(path);
  for (const auto& [path, node] : before) was.push_back(path);
  EXPECT_EQ(now, was);
  for (const auto& [path, node] : before) EXPECT_EQ(fake::fileBytes(path), node.bytes) << path;
}

bool anyCallStartsWith(const std::string& prefix) { return fake::callIndex(prefix) >= 0; }

// The start carries the install folder as its working directory, so a start with the right program
// but from another folder fails the comparison too.
const std::string kStartLine = "startProcess " + kApp + " in=" + kFolder;

// ---- command line --------------------------------------------------------------

struct SplitCase {
  std::u16string line;
  std::vector<std::u16string> args;
};

// Backslashes count only in front of a quote: 2n of them give n and the quote opens or closes a
// group, 2n+1 give n and a literal quote. So a\\\"b, with three, becomes a\"b. In the row with
// four quotes, the first opens the group, the next two are one literal quote inside it, and the
// last closes it, which leaves a single quote character. Blanks at the end add no argument, but an
// empty pair of quotes does.
TEST(InstallerCommandLine, SplitsByTheRuntimeRules) {
  const SplitCase cases[] = {
      {u"", {u""}},
      {u"setup.exe", {u"setup.exe"}},
      {u"setup.exe a b", {u"setup.exe", u"a", u"b"}},
      {u"setup.exe  \t a\t\tb \t", {u"setup.exe", u"a", u"b"}},
      {u"\"C:\\Program Files\\Setup.exe\" /S", {u"C:\\Program Files\\Setup.exe", u"/S"}},
      // The program path takes no escapes: \" ends it like any quote.
      {u"\"C:\\dir\\\" x", {u"C:\\dir\\", u"x"}},
      {u"C:\\a\\setup.exe x", {u"C:\\a\\setup.exe", u"x"}},
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\\\\b c\\", {u"p", u"a\\\\b", u"c\\"}},               // not before a quote: literal
      {u"p a\\\"b", {u"p", u"a\"b"}},                             // 1 -> literal quote
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},                       // 3 -> \ and literal quote
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},                     // 2 -> \ and quote groups
      {u"p \"a\\\\\" b", {u"p", u"a\\", u"b"}},                   // quoted trailing backslash
      {u"p \"a\"\"b c\"", {u"p", u"a\"b c"}},                     // "" inside quotes stays quoted
      {u"p a\"\"b", {u"p", u"ab"}},                               // "" outside quotes: nothing
      {u"p \"\"\"\"", {u"p", u"\""}},
      {u"p \"\" x", {u"p", u"", u"x"}},
      {u"p \"/un\"install \"open", {u"p", u"/uninstall", u"open"}},
      {u"p /unin\u017Ftall \u0416", {u"p", u"/unin\u017Ftall", u"\u0416"}},
  };
  // Even an empty line yields one argument, the empty program name, so code that skips the first
  // argument can rely on its being there.
  for (const auto& c : cases) {
    EXPECT_EQ(installer::splitCommandLine(c.line), c.args) << fake::utf8(c.line);
  }
}

struct ArgumentsCase {
  std::u16string line;
  bool uninstalls;
};

// Tests the decision through the whole program rather than the splitter alone, because quoting
// decides what counts as one argument. In a\\"b /uninstall" the two backslashes give one and the
// quote opens a group, so the switch is swallowed into the argument. In a\"b /uninstall the quote
// is literal, no group opens, and the switch stands alone.
TEST(InstallerCommandLine, UninstallSwitchAnywhereInAnyCaseAsAWholeArgument) {
  const ArgumentsCase cases[] = {
      {u"TindlewickSetup.exe", false},
      {u"\"C:\\Users\\user\\My Downloads\\TindlewickSetup.exe\"", false},
      {u"TindlewickSetup.exe /S", false},
      {u"TindlewickSetup.exe x /UNINSTALL y", true},
      {u"TindlewickSetup.exe --Uninstall", true},
      {u"TindlewickSetup.exe /uninstall", true},
      {u"TindlewickSetup.exe\t/uninstall", true},
      {u"TindlewickSetup.exe /unin\u017Ftall", true},  // long s folds to s
      {u"TindlewickSetup.exe /uninstallx", false},
      {u"TindlewickSetup.exe /uninstal", false},
      {u"TindlewickSetup.exe -uninstall", false},
      {u"TindlewickSetup.exe ---uninstall", false},
      {u"TindlewickSetup.exe \"/uninstall\"", true},
      {u"TindlewickSetup.exe \" /uninstall\"", false},
      {u"TindlewickSetup.exe a\\\"b /uninstall", true},
      {u"TindlewickSetup.exe a\\\\\"b /uninstall\"", false},  // one argument "a\b /uninstall"
      {u"\"C:\\Program Files\\x\\Uninstall.exe\" /uninstall", true},
      {u"/uninstall", false},  // the program's own path is never an argument
      {u"\"C:\\a b\\/uninstall\" --uninstall", true},
  };
  for (const auto& c : cases) {
    usualEnvironment();
    // No ends either path right after its question, so there is exactly one box and its caption
    // tells which path was taken. Each row starts from a fresh system, since boxes and calls pile
    // up until the reset.
    fake::answers = {win::IDNO};
    installer::runInstaller(c.line);
    ASSERT_EQ(fake::boxes.size(), 1u) << fake::utf8(c.line);
    EXPECT_EQ(fake::utf8(fake::boxes[0].caption), c.uninstalls ? expected::uninstallCaption : expected::setupCaption)
        << fake::utf8(c.line);
  }
  // Checks the comparison directly, without the splitter in front of it: case is ignored, but an
  // empty argument or one with a trailing blank is no match.
  EXPECT_TRUE(installer::isUninstallSwitch(u"--UNINSTALL"));
  EXPECT_FALSE(installer::isUninstallSwitch(u""));
  EXPECT_FALSE(installer::isUninstallSwitch(u"/uninstall "));
}

// The program's own file name counts too: Uninstall.exe opened without the
// switch (double-clicked in its folder) uninstalls. Only the file name, in
// any letter case; a name that cannot be found leaves the arguments alone.
TEST(InstallerCommandLine, UninstallExeWithoutTheSwitchUninstalls) {
  // The running program's path and the arguments vary separately, because either one alone is
  // enough to choose the uninstall.
  struct Row {
    std::string exe;  // the running program's path; "" when it cannot be found
    std::u16string args;
    bool uninstalls;
  };
  const std::string folder = "C:\\Users\\user\\AppData\\Local\\Tindlewick\\";
  // The rows pin down "only the file name": a folder called Uninstall.exe does not count, nor does
  // a name that merely begins with it, has a second extension or lacks the extension. The copy on
  // D: shows that the location plays no part.
  const Row rows[] = {
      {folder + "Uninstall.exe", u"", true},
      {folder + "uNINSTALL.EXE", u"", true},
      {"D:\\Backup\\Uninstall.exe", u" /S", true},
      {folder + "Uninstall.exe", u" --uninstall", true},
      {folder + "Uninstall (2).exe", u"", false},
      {folder + "Uninstall.exe.exe", u"", false},
      {folder + "Uninstall", u"", false},
      {"C:\\Uninstall.exe\\TindlewickSetup.exe", u"", false},
      {kSetup, u"", false},
      {kSetup, u" /uninstall", true},
      {"", u"", false},
      {"", u" /uninstall", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.exe + fake::utf8(row.args));
    usualEnvironment();
    fake::exe = row.exe;
    // The fake's program path has just been moved away from kSetup, so a file has to lie at the
    // new path for the install rows, which open it before they ask. It gets the same bytes as the
    // running program, because an own file with other contents is refused.
    if (!row.exe.empty()) fake::putFile(row.exe, kSetupBytes);
    fake::answers = {win::IDNO};
    // The path is quoted because one row has a blank in its name, which would otherwise split into
    // two arguments. When the program cannot find its own name, the command line still carries
    // kSetup, so the arguments begin at the same place as in the other rows.
    installer::runInstaller(u"\"" + fake::utf16(row.exe.empty() ? kSetup : row.exe) + u"\"" + row.args);
    ASSERT_EQ(fake::boxes.size(), 1u);
    EXPECT_EQ(fake::utf8(fake::boxes[0].text), row.uninstalls ? uninstallQuestion : installQuestion);
    // The uninstall never holds its own file: it must be able to move it away.
    EXPECT_EQ(anyCallStartsWith("openSelf"), !row.uninstalls);
  }
}

// ---- the question ----------------------------------------------------------------

struct RefusalCase {
  // The question is a pointer to one of the expected texts, which live as long as the program, so
  // the table only refers to them.
  const char* name;
  std::u16string commandLine;
  bool installed;  // a complete install is there before the run
  std::int32_t answer;
  const std::string* question;
};

// Anything but Yes to either question: the question is all that happens.
TEST(InstallerQuestion, RefusalChangesNothing) {
  // Zero is what MessageBoxW returns when it fails, so a box that nobody saw must not count as
  // consent. OK is not a button of a Yes/No question, but it is a nonzero answer: code that tested
  // for "not No" or "not zero" would go ahead on it.
  const RefusalCase cases[] = {
      {"install, No", u"TindlewickSetup.exe", false, win::IDNO, &installQuestion},
      {"install, box not shown", u"TindlewickSetup.exe", false, 0, &installQuestion},
      {"install, OK", u"TindlewickSetup.exe", false, win::IDOK, &installQuestion},
      {"install over an install, No", u"TindlewickSetup.exe", true, win::IDNO, &installQuestion},
      {"uninstall, No", u"TindlewickSetup.exe /uninstall", true, win::IDNO, &uninstallQuestion},
      {"uninstall, box not shown", u"TindlewickSetup.exe /uninstall", true, 0, &uninstallQuestion},
      {"uninstall, OK", u"TindlewickSetup.exe /uninstall", true, win::IDOK, &uninstallQuestion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    usualEnvironment();
    if (c.installed) putCompleteInstall();
    // Both snapshots are copies, taken after the optional install has been put in place and before
    // the run. Taken any earlier, they would lack the installed files and the comparison would
    // fail.
    const auto before = fake::files;
    const auto keysBefore = fake::regKeys;
    fake::answers = {c.answer};
    installer::runInstaller(c.commandLine);
    ASSERT_EQ(fake::boxes.size(), 1u);
    EXPECT_EQ(fake::utf8(fake::boxes[0].text), *c.question);
    expectFilesAsBefore(before);
    EXPECT_TRUE(fake::regKeys == keysBefore);
    EXPECT_TRUE(fake::restartMarks.empty());
    EXPECT_TRUE(fake::started.empty());
    // The directory the fake has after a reset. A refused run must leave even this alone, so a
    // change of directory belongs after the question.
    EXPECT_EQ(fake::cwd, "C:\\") << "not even the current directory changes";
    EXPECT_TRUE(fake::heldFiles.empty()) << "the own file is closed";
  }
}

// ---- layout -------------------------------------------------------------------

struct LayoutCase {
  // A null pointer leaves the variable unset and "" sets it to an empty text. The two are
  // different states of the environment but must give the same result.
  const char* local;  // nullptr: unset
  const char* roaming;
  const char* folder;  // nullptr: the layout is unavailable
  const char* launcherFolder;
};

TEST(InstallerLayout, PathsFromTheTwoVariables) {
  const LayoutCase cases[] = {
      {"C:\\Users\\user\\AppData\\Local", "C:\\Users\\user\\AppData\\Roaming",
       "C:\\Users\\user\\AppData\\Local\\Tindlewick",
       "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {"C:\\Users\\user\\AppData\\Local\\", "C:\\Users\\user\\AppData\\Roaming\\\\",
       "C:\\Users\\user\\AppData\\Local\\Tindlewick",
       "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {"C:/Users/user/AppData/Local", "C:/Users/user/AppData/Roaming/",
       "C:\\Users\\user\\AppData\\Local\\Tindlewick",
       "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {"C:\\Users\\.\\user\\x\\..\\AppData\\Local", "C:\\Users\\user\\AppData\\Roaming\\.",
       "C:\\Users\\user\\AppData\\Local\\Tindlewick",
       "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {"\\\\server\\profiles\\user\\Local", "//server/profiles/user/Roaming",
       "\\\\server\\profiles\\user\\Local\\Tindlewick",
       "\\\\server\\profiles\\user\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {"\\\\srv\\\\Local", "\\\\srv\\R", "\\\\srv\\Local\\Tindlewick",  // doubled separator after the server
       "\\\\srv\\R\\Microsoft\\Windows\\Start Menu\\Programs"},
      {"Local", ".\\Roaming", "Local\\Tindlewick", "Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {"D:\\Data Folder\\Jos\xC3\xA9", "D:\\R", "D:\\Data Folder\\Jos\xC3\xA9\\Tindlewick",
       "D:\\R\\Microsoft\\Windows\\Start Menu\\Programs"},
      // Device forms, which the uninstall would refuse in the key: no install is made there.
      {"\\\\?\\C:\\Users\\user\\AppData\\Local", "C:\\R", nullptr, nullptr},
      {"//?/C:/Users/user/AppData/Local", "C:\\R", nullptr, nullptr},
      {"\\\\?\\UNC\\server\\profiles\\Local", "C:\\R", nullptr, nullptr},
      {"C:\\L", "\\\\.\\C:\\R", nullptr, nullptr},
      {nullptr, "C:\\R", nullptr, nullptr},
      {"C:\\L", nullptr, nullptr, nullptr},
      {nullptr, nullptr, nullptr, nullptr},
      {"", "C:\\R", nullptr, nullptr},
      {"C:\\L", "", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    fake::reset();
    if (c.local) fake::env["LOCALAPPDATA"] = c.local;
    if (c.roaming) fake::env["APPDATA"] = c.roaming;
    // The paths start out filled, so that a failure which merely leaves them untouched is caught.
    // A caller that overlooked the error would otherwise work on paths from an earlier call.
    installer::InstallPaths p{"stale", "stale", "stale", "stale"};
    const std::string err = installer::installPaths(p).text;
    const std::string label = std::string(c.local ? c.local : "<unset>") + " | " + (c.roaming ? c.roaming : "<unset>");
    if (c.folder == nullptr) {
      EXPECT_EQ(err, expected::layoutUnavailable) << label;
      // Joining the four texts checks them together: the sum is empty only if each of them was
      // cleared.
      EXPECT_EQ(p.folder + p.app + p.uninstaller + p.launcher, "") << label;
    } else {
      EXPECT_EQ(err, "") << label;
      EXPECT_EQ(p.folder, c.folder) << label;
      EXPECT_EQ(p.app, std::string(c.folder) + "\\Tindlewick.exe") << label;
      EXPECT_EQ(p.uninstaller, std::string(c.folder) + "\\Uninstall.exe") << label;
      EXPECT_EQ(p.launcher, std::string(c.launcherFolder) + "\\Tindlewick.cmd") << label;
    }
    EXPECT_TRUE(fake::calls.empty()) << label;  // computes text only: no file is looked at
  }
}

// ---- launcher -----------------------------------------------------------------

struct LauncherCase {
  std::string app;
  std::string script;
};

// Code page 65001 is UTF-8. The command makes cmd read the bytes that follow as UTF-8, so it has
// to stand before the line that holds the path. The redirection hides the message chcp prints.
const std::string kChcp = "\"%SystemRoot%\\System32\\chcp.com\" 65001 >nul\r\n";

TEST(InstallerLauncher, ScriptBytes) {
  // Three independent decisions shape the script. Each % is doubled, since a batch file would
  // otherwise expand it. A ! adds the setlocal line. One character that does not survive the OEM
  // code page turns the whole path to UTF-8 and adds the chcp line. When both lines are needed,
  // chcp comes first. The empty pair of quotes after start is the window title; without it, start
  // would take the quoted path for one. The literal before "ez" is split because a hex escape
  // would otherwise take in the e.
  const LauncherCase cases[] = {
      {"C:\\Users\\user\\AppData\\Local\\Tindlewick\\Tindlewick.exe",
       "@echo off\r\nstart \"\" \"C:\\Users\\user\\AppData\\Local\\Tindlewick\\Tindlewick.exe\"\r\n"},
      {"C:\\Users\\John Smith\\R&D ^(x)\\Tindlewick.exe",  // special only outside quotes
       "@echo off\r\nstart \"\" \"C:\\Users\\John Smith\\R&D ^(x)\\Tindlewick.exe\"\r\n"},
      // Every printable ASCII character but %, ! and the double quote: the plain two lines.
      {"C:\\ ~#$&'()*+,-.;=@[]^_`{}\\09AZaz\\T.exe",
       "@echo off\r\nstart \"\" \"C:\\ ~#$&'()*+,-.;=@[]^_`{}\\09AZaz\\T.exe\"\r\n"},
      {"C:\\100%\\%USERNAME%\\T.exe", "@echo off\r\nstart \"\" \"C:\\100%%\\%%USERNAME%%\\T.exe\"\r\n"},
      // Delayed expansion would eat a ! (and whatever it pairs with): off before the start line.
      {"C:\\Users\\Hi!\\T.exe", "@echo off\r\nsetlocal DisableDelayedExpansion\r\nstart \"\" \"C:\\Users\\Hi!\\T.exe\"\r\n"},
      {"C:\\!USERNAME!\\50%!\\T.exe",
       "@echo off\r\nsetlocal DisableDelayedExpansion\r\nstart \"\" \"C:\\!USERNAME!\\50%%!\\T.exe\"\r\n"},
      {"C:\\Users\\Jos\xC3\xA9!\\T.exe",  // é in the OEM page
       "@echo off\r\nsetlocal DisableDelayedExpansion\r\nstart \"\" \"C:\\Users\\Jos\x82!\\T.exe\"\r\n"},
      // chcp by its full path, so that no chcp.com in the current directory runs.
      {"C:\\Users\\Jos\xC3\xA9 N\xC3\xBA\xC3\xB1" "ez\\T.exe",  // é ú ñ: ú is not in the fake's table
       "@echo off\r\n" + kChcp + "start \"\" \"C:\\Users\\Jos\xC3\xA9 N\xC3\xBA\xC3\xB1" "ez\\T.exe\"\r\n"},
      {"C:\\Users\\\xD0\x96!\\T.exe",  // Ж and a !: UTF-8, then delayed expansion off
       "@echo off\r\n" + kChcp + "setlocal DisableDelayedExpansion\r\nstart \"\" \"C:\\Users\\\xD0\x96!\\T.exe\"\r\n"},
      {"C:\\Users\\Jos\xC3\xA9 M\xC3\xBCller\\T.exe",  // é ü in the OEM page
       "@echo off\r\nstart \"\" \"C:\\Users\\Jos\x82 M\x81ller\\T.exe\"\r\n"},
      {"C:\\Users\\\xC3\xB1%\\T.exe", "@echo off\r\nstart \"\" \"C:\\Users\\\xA4%%\\T.exe\"\r\n"},
      {"C:\\Users\\\xD0\x96\xD0\xB0%\\T.exe",  // Жа: not in the OEM page
       "@echo off\r\n" + kChcp + "start \"\" \"C:\\Users\\\xD0\x96\xD0\xB0%%\\T.exe\"\r\n"},
      {"C:\\Users\\\xC5\x81ukasz\\T.exe",  // Ł: only a look-alike L in the OEM page, never "Lukasz"
       "@echo off\r\n" + kChcp + "start \"\" \"C:\\Users\\\xC5\x81ukasz\\T.exe\"\r\n"},
      {"C:\\Users\\\xF0\x9D\x92\xB3\\T.exe",  // outside the BMP
       "@echo off\r\n" + kChcp + "start \"\" \"C:\\Users\\\xF0\x9D\x92\xB3\\T.exe\"\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(installer::launcherScript(c.app), c.script) << c.app;
  // The exact bytes of the plain form: 21, the path, 3.
  EXPECT_EQ(installer::launcherScript("X").size(), 21u + 1u + 3u);
}

TEST(InstallerLauncher, CreatesItsFolderThenTheFile) {
  fake::reset();
  EXPECT_TRUE(plat::ok(installer::createLauncher("C:\\R\\Start Menu\\Programs\\Tindlewick.cmd", "C:\\L\\T.exe")));
  // None of the three folders existed, so each missing level has to be made and not just the last
  // one.
  for (const char* folder : {"C:\\R", "C:\\R\\Start Menu", "C:\\R\\Start Menu\\Programs"}) {
    EXPECT_TRUE(fake::files[folder].dir) << folder;
    EXPECT_EQ(fake::files[folder].mode, 0755u) << folder;
  }
  EXPECT_EQ(fake::fileBytes("C:\\R\\Start Menu\\Programs\\Tindlewick.cmd"), "@echo off\r\nstart \"\" \"C:\\L\\T.exe\"\r\n");
  EXPECT_EQ(fake::files["C:\\R\\Start Menu\\Programs\\Tindlewick.cmd"].mode, 0644u);

  fake::reset();
  // A file sits where a middle folder should be. The error names the folder that was wanted,
  // Programs, and not the file in the way.
  fake::putFile("C:\\R\\Start Menu", "a file in the way");
  EXPECT_EQ(installer::createLauncher("C:\\R\\Start Menu\\Programs\\Tindlewick.cmd", "C:\\L\\T.exe").text,
            "mkdir C:\\R\\Start Menu\\Programs: The system cannot find the path specified.");
  EXPECT_FALSE(anyCallStartsWith("writeFile"));  // the file is not attempted
}

// ---- a complete install ---------------------------------------------------------

struct ProfileCase {
  // name and name16 must spell the same text: expected file paths are built from the first and
  // expected registry data from the second. launcherPath is kept apart because its bytes may be in
  // the OEM code page and have each % doubled.
  const char* name;          // the user folder's name, UTF-8
  std::u16string name16;     // the same in UTF-16
  const char* launcherPath;  // the app path as the launcher carries it
  bool chcp;                 // the UTF-8 form of the launcher
};

// GoogleTest finds this function through the type's namespace and prints the profile name for the
// parameter. Without it the failure message would show the raw bytes of the struct.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class InstallerFullInstall : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(InstallerFullInstall, FilesRegistryBoxesAndStartInOrder) {
  const ProfileCase& pc = GetParam();
  const std::string home = std::string("C:\\Users\\") + pc.name;
  const std::u16string home16 = u"C:\\Users\\" + pc.name16;
  const Layout user = layoutFor(home);
  const std::string& folder = user.folder;
  const std::string& app = user.app;
  const std::string& uninstaller = user.uninstaller;
  const std::string& launcher = user.launcher;
  // Built here from the table's own bytes and not by calling launcherScript, so an error in that
  // function cannot also slip into the expectation.
  const std::string expectedScript = std::string("@echo off\r\n") + (pc.chcp ? kChcp : std::string()) +
                                     "start \"\" \"" + pc.launcherPath + "\"\r\n";

  fake::reset();
  fake::env["LOCALAPPDATA"] = user.local;
  fake::env["APPDATA"] = user.roaming;
  fake::putExe(kSetup, kSetupBytes);
  fake::answers = {win::IDYES};
  std::vector<std::string> openWhenStarted;
  // Any value but zero will do. If the callback never sees the success box, 99 stays and the check
  // for zero below fails, so a missing box cannot pass as "nothing started yet".
  std::size_t startedWhileSuccessBoxOpen = 99;
  // Runs while a box is open, which is the only moment to see what had and had not happened by
  // then. The filter on the text skips the question. It notes how many programs have started and
  // which registry keys are still open, and it refers to locals of this test, so it must not run
  // after the test ends.
  fake::whileBoxOpen = [&](const fake::Box& b) {
    if (fake::utf8(b.text) == installSuccess) {
      startedWhileSuccessBoxOpen = fake::started.size();
      for (const auto& [handle, key] : fake::regOpenKeys) openWhenStarted.push_back(key);
    }
  };

  installer::runInstaller(kSetupCommand);

  const std::u16string folder16 = home16 + u"\\AppData\\Local\\Tindlewick";
  const std::u16string uninstallCommand16 = u"\"" + folder16 + u"\\Uninstall.exe\" /uninstall";
  const std::u16string launcher16 =
      home16 + u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Tindlewick.cmd";
  // The boxes: the question, then the success; no other.
  ASSERT_EQ(fake::boxes.size(), 2u);
  EXPECT_EQ(fake::utf8(fake::boxes[0].text), installQuestion);
  EXPECT_EQ(fake::utf8(fake::boxes[0].caption), expected::setupCaption);
  EXPECT_EQ(fake::boxes[0].flags, expected::installQuestionFlags);
  EXPECT_EQ(fake::utf8(fake::boxes[1].text), installSuccess);
  EXPECT_EQ(fake::utf8(fake::boxes[1].caption), expected::setupCaption);
  EXPECT_EQ(fake::boxes[1].flags, expected::installSuccessFlags);
  for (const fake::Box& box : fake::boxes) EXPECT_EQ(box.owner, 0u) << "no owner window";
  // Held from before the question to the end of the run.
  EXPECT_LT(fake::callIndex("openSelf " + kSetup), fake::callIndex("MessageBoxW"));
  EXPECT_TRUE(fake::heldFiles.empty());

  // Files: bytes and modes.
  ASSERT_TRUE(fake::exists(folder));
  // The modes matter as much as the bytes: the folder and both programs are 0755, the launcher is
  // 0644. Both programs are compared with texts that contain a NUL and CR LF, so a copy in text
  // mode or one that stops early differs.
  EXPECT_TRUE(fake::files[folder].dir);
  EXPECT_EQ(fake::files[folder].mode, 0755u);
  EXPECT_EQ(fake::fileBytes(app), kImage);
  EXPECT_EQ(fake::files[app].mode, 0755u);
  EXPECT_EQ(fake::fileBytes(uninstaller), kSetupBytes);
  EXPECT_EQ(fake::files[uninstaller].mode, 0755u);
  EXPECT_EQ(fake::fileBytes(launcher), expectedScript);
  EXPECT_EQ(fake::files[launcher].mode, 0644u);

  // The key: exact arguments of the create, then the eight values in order.
  ASSERT_EQ(fake::regCreates.size(), 1u);
  // A single create is expected, with the arguments as they crossed the call. The subkey is
  // compared as text, and the flags ending in Null record whether a pointer was passed at all.
  const auto& create = fake::regCreates[0];
  EXPECT_EQ(create.root, kHKCU);
  EXPECT_EQ(fake::utf8(create.subKey), kKeyPath);
  EXPECT_FALSE(create.subKeyNull);
  EXPECT_EQ(create.reserved, 0u);
  EXPECT_TRUE(create.classNull);
  EXPECT_EQ(create.options, 0u);
  EXPECT_EQ(create.access, 0x20006u);
  EXPECT_TRUE(create.securityNull);
  EXPECT_FALSE(create.resultPtrNull);
  EXPECT_FALSE(create.dispositionPtrNull);

  struct ValueWant {
    std::u16string name;
    std::uint32_t type;
    std::string data;
  };
  // The uninstall command quotes the program, because a profile such as John Smith puts a blank in
  // the path and the switch has to stay an argument of its own. LauncherPath is the value the
  // uninstall later reads to find the launcher, next to InstallLocation for the folder. The list
  // order is the order of the calls, so moving a value in the product means moving it here.
  const ValueWant values[] = {
      {u"DisplayName", 1, regSz(u"Tindlewick Testnet")},
      {u"DisplayVersion", 1, regSz(u"1.0.0")},
      {u"Publisher", 1, regSz(u"Tindlewick Testnet Project")},
      {u"InstallLocation", 1, regSz(folder16)},
      {u"UninstallString", 1, regSz(uninstallCommand16)},
      {u"NoModify", 4, kDword1},
      {u"NoRepair", 4, kDword1},
      {u"LauncherPath", 1, regSz(launcher16)},
  };
  ASSERT_EQ(fake::regSets.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    const auto& set = fake::regSets[i];
    // 0x1000 is the handle the fake gives the first key it opens. Seeing it in each set and once
    // in the list of closes shows that one key was opened, used throughout and closed once.
    EXPECT_EQ(set.key, 0x1000u) << i;
    EXPECT_EQ(set.name, values[i].name) << i;
    EXPECT_FALSE(set.nameNull) << i;
    EXPECT_EQ(set.reserved, 0u) << i;
    EXPECT_EQ(set.type, values[i].type) << i;
    EXPECT_EQ(set.data, values[i].data) << i;
    // The byte count includes the closing NUL. "1.0.0" has five units, so 10 bytes of text and 2
    // of NUL make 12. A count without the NUL would store a text that readers have to terminate
    // themselves.
    EXPECT_EQ(set.byteCount, values[i].data.size()) << i;
  }
  const auto& stored = fake::regKeys[kKey];
  EXPECT_EQ(stored.size(), 8u);
  EXPECT_EQ(fake::regCloses, std::vector<win::Handle>{0x1000});
  EXPECT_TRUE(fake::regOpenKeys.empty());

  // The start comes only after the success box, by then the key is closed.
  EXPECT_EQ(startedWhileSuccessBoxOpen, 0u);
  EXPECT_TRUE(openWhenStarted.empty());
  // The start uses the full path of the program just written and the install folder as working
  // directory, and it happens once.
  EXPECT_EQ(fake::started, std::vector<std::string>{app});
  EXPECT_EQ(fake::startFolders, std::vector<std::string>{folder});
}

// Each name forces a different form: plain ASCII, a blank, a % to double, an é that becomes the
// single byte 0x82, a Cyrillic letter that needs UTF-8 together with a %, and a character beyond
// the BMP. The last is four bytes in UTF-8 and the two units D835 DCB3 in UTF-16, so a conversion
// that handles units one at a time breaks it in the registry values.
INSTANTIATE_TEST_SUITE_P(
    Profiles, InstallerFullInstall,
    ::testing::Values(
        ProfileCase{"user", u"user", "C:\\Users\\user\\AppData\\Local\\Tindlewick\\Tindlewick.exe", false},
        ProfileCase{"John Smith", u"John Smith",
                    "C:\\Users\\John Smith\\AppData\\Local\\Tindlewick\\Tindlewick.exe", false},
        ProfileCase{"50%off", u"50%off", "C:\\Users\\50%%off\\AppData\\Local\\Tindlewick\\Tindlewick.exe", false},
        ProfileCase{"Jos\xC3\xA9", u"Jos\u00E9", "C:\\Users\\Jos\x82\\AppData\\Local\\Tindlewick\\Tindlewick.exe",
                    false},
        ProfileCase{"\xD0\x96%", u"\u0416%", "C:\\Users\\\xD0\x96%%\\AppData\\Local\\Tindlewick\\Tindlewick.exe",
                    true},
        ProfileCase{"\xF0\x9D\x92\xB3", u"\U0001D4B3",
                    "C:\\Users\\\xF0\x9D\x92\xB3\\AppData\\Local\\Tindlewick\\Tindlewick.exe", true}));

TEST(InstallerInstall, ReinstallRewritesFilesKeepsStateAndForeignValues) {
  usualEnvironment();
  fake::putFile(kApp, "old app");
  fake::putFile(kUninstaller, "old uninstaller");
  fake::putFile(kFolder + "\\state.json", "{\"identity\": \"tdtest_local_0\"}");
  fake::putFile(kLauncher, "old launcher");
  // A reference into the fake registry and not a copy, so the checks after the run read what the
  // install stored there.
  auto& key = fake::regKeys[kKey];
  key[u"DisplayVersion"] = {1, regSz(u"0.9")};
  key[u"Comments"] = {1, regSz(u"added by someone else")};
  fake::answers = {win::IDYES};

  installer::runInstaller(u"TindlewickSetup.exe");

  EXPECT_EQ(boxCallsAndStarts(), (std::vector<std::string>{kInstallQuestionLine, kInstallSuccessLine,
                                                           kStartLine}));
  EXPECT_EQ(fake::fileBytes(kApp), kImage);
  EXPECT_EQ(fake::fileBytes(kUninstaller), kSetupBytes);
  EXPECT_EQ(fake::fileBytes(kLauncher), kLauncherBytes);
  EXPECT_EQ(fake::fileBytes(kFolder + "\\state.json"), "{\"identity\": \"tdtest_local_0\"}");
  // Eight values from the install plus the foreign one. DisplayVersion was there before and is
  // overwritten, so it does not add to the count.
  EXPECT_EQ(key.size(), 9u);
  EXPECT_EQ(key[u"DisplayVersion"].data, regSz(u"1.0.0"));
  EXPECT_EQ(key[u"Comments"].data, regSz(u"added by someone else"));
}

// ---- reading the uninstall key ----------------------------------------------------

TEST(InstallerRegistration, ReadsTheTwoPathsAsStoredAndClosesTheKey) {
  // 314 units: 3 for the drive, 300 for the long name and 11 for the last part. That is more than
  // the first read has room for, so the value has to be read again with a larger buffer.
  const std::u16string longPath = u"C:\\" + std::u16string(300, u'x') + u"\\Tindlewick";
  // Cuts off the last two bytes, which are the one NUL unit: 15 characters make 32 bytes, and 30
  // remain. The registry does not add a missing terminator, so the reader has to cope without one.
  const std::string noNul = regSz(u"C:\\A\\Tindlewick").substr(0, regSz(u"C:\\A\\Tindlewick").size() - 2);
  struct Row {
    const char* name;
    std::function<void()> arrange;  // a key with both values unless it says otherwise
    bool opened;
    std::string folder, launcher;
  };
  // A value that is missing, of another type, unreadable or too long comes back as an empty text,
  // and the other value is still read. An empty text is thus the one sign of "not usable" that a
  // caller has to check for each path.
  const Row rows[] = {
      {"both values", [] {}, true, kFolder, kLauncher},
      {"no key", [] { fake::regKeys.clear(); }, false, "", ""},
      {"a key that refuses to be opened", [] { fake::regOpenResult = 5; }, false, "", ""},
      {"an older key, without the launcher", [] { fake::regKeys[kKey].erase(u"LauncherPath"); }, true, kFolder, ""},
      {"no values at all", [] { fake::regKeys[kKey].clear(); }, true, "", ""},
      {"an empty folder", [] { fake::regKeys[kKey][u"InstallLocation"] = {1, regSz(u"")}; }, true, "", kLauncher},
      {"a folder of another type",
       [] { fake::regKeys[kKey][u"InstallLocation"] = {2, regSz(u"%LOCALAPPDATA%\\Tindlewick")}; }, true, "",
       kLauncher},
      {"a text stored without its NUL", [&] { fake::regKeys[kKey][u"InstallLocation"] = {1, noNul}; }, true,
       "C:\\A\\Tindlewick", kLauncher},
      {"a NUL inside the text", [] {
         // The length 26 has to be given, 15 before the NUL, 1 for it and 10 after. Without it the
         // string would end at the first NUL and the row would test nothing special. What follows
         // the NUL must not become part of the path.
         fake::regKeys[kKey][u"InstallLocation"] = {1, regSz(std::u16string(u"C:\\B\\Tindlewick\0C:\\Windows", 26))};
       },
       true, "C:\\B\\Tindlewick", kLauncher},
      {"longer than the first buffer", [&] { fake::regKeys[kKey][u"InstallLocation"] = {1, regSz(longPath)}; }, true,
       fake::utf8(longPath), kLauncher},
      {"longer than any path", [] {
         fake::regKeys[kKey][u"LauncherPath"] = {1, regSz(u"C:\\" + std::u16string(40000, u'y'))};
       },
       true, kFolder, ""},
      {"a value that cannot be read", [] { fake::regGetFailures[u"LauncherPath"] = 5; }, true, kFolder, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake::reset();
    fake::regKeys[kKey][u"InstallLocation"] = {1, regSz(fake::utf16(kFolder))};
    fake::regKeys[kKey][u"LauncherPath"] = {1, regSz(fake::utf16(kLauncher))};
    row.arrange();
    installer::Registration reg;
    // The result says only whether the key could be opened. It is true even for a key without any
    // values, so it does not promise that either path is filled.
    EXPECT_EQ(installer::readRegistration(reg), row.opened);
    EXPECT_EQ(reg.folder, row.folder);
    EXPECT_EQ(reg.launcher, row.launcher);
    EXPECT_TRUE(fake::regOpenKeys.empty()) << "closed";
    // Reading asks for no more than read access to the key, and each open uses the same path as
    // the install.
    for (const auto& c : fake::callsStartingWith("RegOpenKeyExW"))
      EXPECT_EQ(c, "RegOpenKeyExW root=0xffffffff80000001 sub=" + kKeyPath + " options=0x0 access=0x1");
  }
  // After the uninstall's delete: only "not found" means the key is gone.
  fake::reset();
  EXPECT_FALSE(installer::uninstallKeyExists());
  // Naming the key creates it without values. That is enough for it to exist, so the check must
  // not depend on a value being there.
  fake::regKeys[kKey];
  EXPECT_TRUE(installer::uninstallKeyExists());
  EXPECT_TRUE(fake::regOpenKeys.empty());
  // Error 5 means access denied, which does not prove that the key is gone. Answering true keeps a
  // key that merely cannot be opened from being taken for a successful delete.
  fake::regOpenResult = 5;
  EXPECT_TRUE(installer::uninstallKeyExists());
}

// ---- install failures ------------------------------------------------------------

struct FailureCase {
  // A case is a step that fails and the state that must remain. Earlier steps stay done and later
  // ones must not have begun, so the fields also tell how far the install got before it stopped.
  const char* name;
  std::function<void()> arrange;
  std::string error;         // the text after "Tindlewick could not be installed.\n\n"
  bool folderExists;
  std::string appBytes;      // "" when the file must not exist
  std::string uninstallerBytes;
};

TEST(InstallerInstall, FailureStopsWithOneBoxAndLeavesWhatWasDone) {
  // The path named is the installer's own, since the image travels inside it and downloading that
  // file again is the remedy.
  const std::string damaged = "verify " + kSetup + ": The file is damaged; download the installer again.";
  const FailureCase cases[] = {
      // The embedded image is checked first: a damaged download makes nothing.
      {"image: its last byte damaged", [] { fake::hashFlipsByte = kImage.size() - 1; }, damaged, false, "", ""},
      {"image: its first byte damaged", [] { fake::hashFlipsByte = 0; }, damaged, false, "", ""},
      {"image: the system cannot hash it", [] { fake::hashWorks = false; }, damaged, false, "", ""},
      {"image: damaged, and the layout unavailable too", [] {
         // Two faults at once show which check comes first: the image error wins over the missing
         // variable.
         fake::hashFlipsByte = 3;
         fake::env.erase("LOCALAPPDATA");
       },
       damaged, false, "", ""},
      {"layout: LOCALAPPDATA unset", [] { fake::env.erase("LOCALAPPDATA"); },
       expected::layoutUnavailable, false, "", ""},
      {"layout: APPDATA empty", [] { fake::env["APPDATA"] = ""; }, expected::layoutUnavailable,
       false, "", ""},
      {"folder: a file in the way", [] { fake::putFile(kFolder, "x"); },
       "mkdir " + kFolder + ": The system cannot find the path specified.", false, "", ""},
      {"folder: access denied", [] { fake::fail("mkdir", kFolder, 5); }, "mkdir " + kFolder + ": Access is denied.",
       false, "", ""},
      {"app: simulator running", [] {
         // A file marked as running refuses to be opened for writing. The old bytes must still be
         // there afterwards, so a failed update leaves the program that is in use as it was.
         fake::putFile(kApp, "running");
         fake::files[kApp].running = true;
       },
       "open " + kApp + ": The process cannot access the file because it is being used by another process.", true,
       "running", ""},
      {"app: a code the system has no text for", [] {
         // Without a system text for the code, the message falls back to the bare number, so the
         // user still gets something to report.
         fake::systemMessages.clear();
         fake::fail("open", kApp, 1234);
       },
       "open " + kApp + ": winapi error #1234", true, "", ""},
      {"app: disk full mid-write: nothing cut short reaches the path", [] { fake::fail("write", kApp, 112, 5); },
       "write " + kApp + ": There is not enough space on the disk.", true, "", ""},
      {"app: disk full mid-write over an older simulator, which stays whole",
       [] {
         // The write fails after some of the new bytes. The older program must be left complete
         // and not overwritten halfway, so the new bytes may take its place only once they are all
         // written.
         fake::putFile(kApp, "an older simulator");
         fake::fail("write", kApp, 112, 5);
       },
       "write " + kApp + ": There is not enough space on the disk.", true, "an older simulator", ""},
      {"app: close fails", [] { fake::fail("close", kApp, 39); }, "close " + kApp + ": The disk is full.", true,
       kImage, ""},
      // The own file held since before the question is checked with the
      // image, before anything is made: a forged or vanished installer
      // writes nothing.
      {"own file: cannot be named", [] { fake::exe = ""; },
       "GetModuleFileNameW: The system cannot find the file specified.", false, "", ""},
      {"own file: gone", [] { fake::files.erase(kSetup); },
       "open " + kSetup + ": The system cannot find the file specified.", false, "", ""},
      {"own file: cannot be opened", [] { fake::fail("open", kSetup, 32); },
       "open " + kSetup + ": The process cannot access the file because it is being used by another process.", false,
       "", ""},
      {"own file: another file than the running program (forged)",
       [] { fake::files[kSetup].bytes = "MZ\x90\0another program"; },
       "open " + kSetup + ": The volume for a file has been externally altered so that the opened file is no longer valid.",
       false, "", ""},
      {"uninstaller: running file unreadable", [] { fake::fail("read", kSetup, 5); },
       "read " + kSetup + ": Access is denied.", true, kImage, ""},
      {"uninstaller: write cut short", [] { fake::fail("write", kUninstaller, 112, 4); },
       "write " + kUninstaller + ": There is not enough space on the disk.", true, kImage, ""},
  };
  for (const auto& c : cases) {
    usualEnvironment();
    // Runs after the environment is set up, since the reset in there would wipe out the fault it
    // plants.
    c.arrange();
    fake::answers = {win::IDYES};
    installer::runInstaller(u"TindlewickSetup.exe");

    EXPECT_EQ(boxCallsAndStarts(), (std::vector<std::string>{kInstallQuestionLine, failureLine(c.error)})) << c.name;
    // Asks for a directory and not just an entry, because in one case a plain file lies at that
    // path and would otherwise count as the folder.
    EXPECT_EQ(fake::exists(kFolder) && fake::files[kFolder].dir, c.folderExists) << c.name;
    EXPECT_EQ(fake::exists(kApp), !c.appBytes.empty()) << c.name;
    EXPECT_EQ(fake::fileBytes(kApp), c.appBytes) << c.name;
    EXPECT_EQ(fake::exists(kUninstaller), !c.uninstallerBytes.empty()) << c.name;
    EXPECT_EQ(fake::fileBytes(kUninstaller), c.uninstallerBytes) << c.name;
    EXPECT_FALSE(fake::exists(kLauncher)) << c.name;
    // The launcher, the registry key and the start all come after the two programs, so a failure
    // in any of the steps listed here must leave no trace of them. An entry in the registry
    // without a working uninstaller behind it would be of no use.
    EXPECT_FALSE(anyCallStartsWith("RegCreateKeyExW")) << c.name;
    EXPECT_TRUE(fake::started.empty()) << c.name;
    EXPECT_LT(fake::callIndex("openSelf"), fake::callIndex("MessageBoxW")) << c.name << ": held before the question";
    EXPECT_TRUE(fake::heldFiles.empty()) << c.name << ": the own file is closed";
  }
}

// The comparison with the recorded hash, on the standard SHA-256 vectors:
// every byte of the digest counts, and a hash that fails is no match.
TEST(InstallerInstall, ImageCheckComparesTheWholeDigest) {
  using Digest = unsigned char[32];
  const Digest abc = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                      0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  const Digest empty = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4, 0xc8, 0x99, 0x6f, 0xb9, 0x24,
                        0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b, 0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};
  const Digest twoBlocks = {0x24, 0x8d, 0x6a, 0x61, 0xd2, 0x06, 0x38, 0xb8, 0xe5, 0xc0, 0x26,
                            0x93, 0x0c, 0x3e, 0x60, 0x39, 0xa3, 0x3c, 0xe4, 0x59, 0x64, 0xff,
                            0x21, 0x67, 0xf6, 0xec, 0xed, 0xd4, 0x19, 0xdb, 0x06, 0xc1};
  // 56 bytes. SHA-256 appends at least 9 more, a marker byte and an eight-byte length, which makes
  // 65 and spills over the 64-byte block into a second one.
  const std::string twoBlocksText = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // The record of "abc" with one byte changed: the first, one in the middle, the last.
  Digest abcByteOff[3] = {};
  const std::size_t offAt[3] = {0, 13, 31};
  // Flips the top bit of one byte in each copy: 0xba becomes 0x3a at index 0, 0xae becomes 0x2e at
  // 13 and 0xad becomes 0x2d at 31. A comparison that skips the first byte, stops early or leaves
  // out the end accepts one of the three.
  for (std::size_t i = 0; i < 3; ++i) {
    std::copy(std::begin(abc), std::end(abc), abcByteOff[i]);
    abcByteOff[i][offAt[i]] ^= 0x80;
  }
  const std::string damaged = "verify " + kSetup + ": The file is damaged; download the installer again.";
  struct Row {
    const char* name;
    std::string image;
    // A pointer to the whole array keeps the length 32 in the type, so the call below passes a
    // digest and not just a pointer to a byte.
    const Digest* expected;
    bool hashWorks;
    std::string error;
  };
  const Row rows[] = {
      {"\"abc\"", "abc", &abc, true, ""},
      {"empty", "", &empty, true, ""},
      {"448 bits, two blocks", twoBlocksText, &twoBlocks, true, ""},
      {"one byte changed", "abd", &abc, true, damaged},
      {"one byte more", "abcd", &abc, true, damaged},
      {"the record's first byte differs", "abc", &abcByteOff[0], true, damaged},
      {"a byte in the record's middle differs", "abc", &abcByteOff[1], true, damaged},
      {"the record's last byte differs", "abc", &abcByteOff[2], true, damaged},
      {"another image's record", "abc", &empty, true, damaged},
      {"the system's hash fails", "abc", &abc, false, damaged},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake::reset();
    fake::hashWorks = row.hashWorks;
    EXPECT_EQ(installer::checkImage(row.image, *row.expected, kSetup).text, row.error);
    // The entire log is this one line: the whole image is hashed once, with room for 32 bytes, and
    // no file is touched. The path passed in serves only for the error text.
    EXPECT_EQ(fake::calls, std::vector<std::string>{"BCryptHash " + std::to_string(row.image.size()) +
                                                    " alg=0x41 out=32"});
  }
}

TEST(InstallerInstall, UninstallerIsTheFileHeldSinceBeforeTheQuestion) {
  // While the question waits, someone puts other bytes where the installer
  // lies (on Windows a rename and a new file; refused while the file is held,
  // and copied from the handle regardless).
  usualEnvironment();
  // With Yes the install goes on after the callback has swapped the bytes, so the copy is made
  // while the path already holds something else.
  fake::answers = {win::IDYES};
  std::vector<std::string> heldDuringQuestion;
  bool pathWritableDuringQuestion = true;
  fake::whileBoxOpen = [&](const fake::Box& b) {
    // The callback also runs for the success box, when the copy is already done. Only the question
    // is of interest here.
    if (fake::utf8(b.text) != installQuestion) return;
    for (const auto& [handle, file] : fake::heldFiles) heldDuringQuestion.push_back(file.path);
    // First tries the ordinary way, which the open handle must block. The next line then changes
    // the bytes behind the fake's back, so the test covers both defences: the hold on the file,
    // and the copy from the handle should the hold not be enough.
    pathWritableDuringQuestion = plat::ok(plat::writeFile(kSetup, "planted", 0755));
    fake::files[kSetup].bytes = "planted";
  };
  installer::runInstaller(u"TindlewickSetup.exe");

  EXPECT_EQ(heldDuringQuestion, std::vector<std::string>{kSetup});
  EXPECT_FALSE(pathWritableDuringQuestion);
  EXPECT_EQ(fake::fileBytes(kUninstaller), kSetupBytes);
  EXPECT_FALSE(anyCallStartsWith("readFile"));  // never by its path again
  EXPECT_EQ(boxCallsAndStarts(), (std::vector<std::string>{kInstallQuestionLine, kInstallSuccessLine, kStartLine}));
  EXPECT_TRUE(fake::heldFiles.empty());
}

TEST(InstallerInstall, CopySelfReadsTheHandleNotThePath) {
  usualEnvironment();
  plat::SelfFile self = plat::openSelf();
  ASSERT_FALSE(self.error) << self.error.text;
  // The handle has to be opened before this line. If copySelf went back to the path, it would find
  // no file and fail.
  fake::files.erase(kSetup);  // gone from its path; the handle still reads it
  fake::putDir(kFolder);
  EXPECT_TRUE(plat::ok(installer::copySelf(self, kUninstaller)));
  EXPECT_EQ(fake::fileBytes(kUninstaller), kSetupBytes);
  plat::closeSelf(self);

  // Not open: its own error, and nothing is read or written.
  usualEnvironment();
  fake::putDir(kFolder);
  // A file that was never opened: handle 0 and the error from the attempt. copySelf must pass that
  // error on unchanged, so the user sees why the open failed and not a later complaint about a bad
  // handle.
  const plat::SelfFile notOpen{0, kSetup, {win::ERROR_ACCESS_DENIED, "open " + kSetup + ": Access is denied."}};
  EXPECT_EQ(installer::copySelf(notOpen, kUninstaller).text, "open " + kSetup + ": Access is denied.");
  EXPECT_FALSE(fake::exists(kUninstaller));
  EXPECT_FALSE(anyCallStartsWith("readSelf"));
}

struct IgnoredCase {
  // valuesStored and setsCalled differ when a value is refused: the call was made but nothing was
  // kept. closed says whether there was a key to close at all.
  const char* name;
  std::function<void()> arrange;
  bool launcherWritten;
  std::size_t valuesStored;   // of the eight
  std::size_t setsCalled;
  bool closed;
};

TEST(InstallerInstall, LauncherAndRegistryFailuresAreIgnored) {
  // These steps are extras, and the programs are already in place when they run. One refused value
  // does not stop the rest: 8 calls, 7 values kept. A create that fails, or succeeds with a null
  // handle, leads to no set and no close. A key that was opened is closed even if every value was
  // refused.
  const IgnoredCase cases[] = {
      {"launcher folder blocked by a file",
       [] { fake::putFile(kStartMenu, "x"); }, false, 8, 8, true},
      {"launcher file denied", [] { fake::fail("open", kLauncher, 5); }, false, 8, 8, true},
      {"launcher write cut short", [] { fake::fail("write", kLauncher, 112, 3); }, false, 8, 8, true},
      {"key cannot be created", [] { fake::regCreateResult = 5; }, true, 0, 0, false},
      {"key created with a null handle", [] { fake::regCreateNullHandle = true; }, true, 0, 0, false},
      {"one value refused", [] { fake::regSetFailures[u"InstallLocation"] = 5; }, true, 7, 8, true},
      {"every value refused", [] {
         for (const char16_t* n : {u"DisplayName", u"DisplayVersion", u"Publisher", u"InstallLocation",
                                   u"UninstallString", u"NoModify", u"NoRepair", u"LauncherPath"})
           fake::regSetFailures[n] = 5;
       },
       true, 0, 8, true},
      {"close fails", [] { fake::regCloseResult = 5; }, true, 8, 8, true},
  };
  for (const auto& c : cases) {
    usualEnvironment();
    c.arrange();
    fake::answers = {win::IDYES};
    installer::runInstaller(u"TindlewickSetup.exe");

    EXPECT_EQ(boxCallsAndStarts(), (std::vector<std::string>{kInstallQuestionLine, kInstallSuccessLine,
                                                             kStartLine}))
        << c.name;
    EXPECT_EQ(fake::fileBytes(kApp), kImage) << c.name;
    EXPECT_EQ(fake::fileBytes(kUninstaller), kSetupBytes) << c.name;
    EXPECT_EQ(fake::exists(kLauncher), c.launcherWritten) << c.name;
    EXPECT_EQ(fake::regSets.size(), c.setsCalled) << c.name;
    // Looks the key up with find, because the index operator would create it and hide that it was
    // never made. A missing key counts as zero values.
    const auto key = fake::regKeys.find(kKey);
    EXPECT_EQ(key == fake::regKeys.end() ? 0u : key->second.size(), c.valuesStored) << c.name;
    EXPECT_EQ(fake::regCloses, c.closed ? std::vector<win::Handle>{0x1000} : std::vector<win::Handle>{})
        << c.name;
    EXPECT_TRUE(fake::regOpenKeys.empty()) << c.name;
  }
}

TEST(InstallerInstall, FailedStartShowsSuccessThenFailureAndKeepsTheInstall) {
  usualEnvironment();
  // The attempt is logged even though it fails, so the start line stands between the two boxes,
  // while the list of started programs stays empty.
  fake::fail("fork/exec", kApp, 2);
  fake::answers = {win::IDYES};
  installer::runInstaller(u"TindlewickSetup.exe");

  EXPECT_EQ(boxCallsAndStarts(),
            (std::vector<std::string>{kInstallQuestionLine, kInstallSuccessLine, kStartLine,
                                      failureLine("fork/exec " + kApp + ": The system cannot find the file specified.")}));
  // Everything was finished before the start was tried, so a failed start takes nothing back. The
  // user can still open the program from its launcher or remove it through the uninstall entry.
  EXPECT_EQ(fake::fileBytes(kApp), kImage);
  EXPECT_EQ(fake::fileBytes(kUninstaller), kSetupBytes);
  EXPECT_TRUE(fake::exists(kLauncher));
  EXPECT_EQ(fake::regKeys[kKey].size(), 8u);
  EXPECT_TRUE(fake::started.empty());
}

}  // namespace
}  // namespace inst
