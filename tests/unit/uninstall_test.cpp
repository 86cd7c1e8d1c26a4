// The uninstall against the fakes: one table over the cases, each row saying
// what is removed (exactly: everything else keeps its bytes), what appears,
// the boxes after the question, the restart marks and the key. The order of
// calls is checked only where it is the promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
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

using Paths = std::vector<std::string>;

// Bound as references to the shared expected texts, so the rows can list them in boxes and a
// change of wording stays in one place.
const std::string& kQuestion = expected::uninstallQuestion;
const std::string& kDone = expected::uninstallDone;
const std::string& kRunning = expected::uninstallRunning;
// Joins the paths with a line break between them and none after the last: leftText({kState,
// kFolder}) is the prefix, kState, "\n", kFolder. The rows compare the whole text, so the order of
// the paths in a row is part of what is checked.
std::string leftText(const Paths& left) {
  std::string text = expected::uninstallLeftPrefix;
  for (std::size_t i = 0; i < left.size(); ++i) text += (i ? "\n" : "") + left[i];
  return text;
}
// Each uninstall box's buttons and icon, told by its text.
std::uint32_t flagsOf(const std::string& text) {
  // The three fixed texts must match whole. A text that fits no branch yields 0, which then has to
  // equal the box's real flags in the row loop, so a box with unexpected wording tends to show up
  // there as well as in the list of texts.
  if (text == expected::uninstallQuestion) return expected::uninstallQuestionFlags;
  if (text == expected::uninstallDone) return expected::uninstallDoneFlags;
  if (text == expected::uninstallRunning) return expected::uninstallRunningFlags;
  // A match at position 0 only, that is "starts with": the paths after the prefix differ from row
  // to row.
  if (text.rfind(expected::uninstallLeftPrefix, 0) == 0) return expected::uninstallLeftFlags;
  return 0;  // no such box
}
// The key as the boxes spell it, with the root's full name. Rows in which the key stays list it
// among the paths given to leftText().
const std::string kKeyShown = "HKEY_CURRENT_USER\\" + kKeyPath;

// Without a closing backslash, so names can be appended; the tests add one when they set
// fake::temp.
const std::string kTemp = kLocal + "\\Temp";
// The moved uninstaller's names from the fake's random pool, eight bytes at a time.
const std::string kMoved = kTemp + "\\Tindlewick-uninstall-4f1c9a07e2b85d31.exe";
// The pool's next eight bytes: 60ab, then the digits start over with 4f1c9a07e2b8. A row expects
// this name when kMoved is already taken.
const std::string kMovedSecond = kTemp + "\\Tindlewick-uninstall-60ab4f1c9a07e2b8.exe";
// Where the uninstall goes before it removes anything, and so the current directory a row expects
// unless it says otherwise.
const std::string kSystem = "C:\\Windows\\System32";
// Not part of kInstall: a row that wants a kept state file puts one there and accounts for it
// itself.
const std::string kStateBad = kFolder + "\\state.json.bad";
// Everything a complete install has on disk, the folder last.
const Paths kInstall = {kApp, kUninstaller, kState, kStateTmp, kLauncher, kFolder};

// A copy of the install folder the user made, and a folder of the user's own
// holding a copy of the uninstaller among their files.
const std::string kBackup = "C:\\Users\\user\\Backup\\Tindlewick";
const std::string kDocuments = "C:\\Users\\user\\Documents";
// Holds files that bear the install's own names, to show that a matching name alone does not get a
// file removed.
const std::string kProject = kDocuments + "\\MyProject";
// A user's own files outside the install, which links in it lead to.
const std::string kUserNotes = kDocuments + "\\notes.txt";
const std::string kUserScript = kDocuments + "\\start.cmd";
// Another profile, where the variables point in some rows.
const Layout kOther = layoutFor("D:\\Other");

// Stores the value directly in the fake registry and replaces one of the same name. Rows call it
// after registered() to bend a single value of an otherwise proper key.
void setValue(const char16_t* name, const std::string& value) {
  fake::regKeys[kKey][name] = {win::REG_SZ, regSz(fake::utf16(value))};
}

// The usual user's complete install, registered as the install registers
// it (the eight values), with the uninstaller running as the list of
// programs starts it.
void registered() {
  // Has to come before the values below, which are laid over what it sets up. Rows without a key
  // call it alone and then clear regKeys.
  putCompleteInstall();
  setValue(u"InstallLocation", kFolder);
  // The path is quoted apart from the switch, so that a space in it could not split the command.
  setValue(u"UninstallString", "\"" + kUninstaller + "\" /uninstall");
  setValue(u"LauncherPath", kLauncher);
  // The default for the rows: the program runs from inside the folder it must remove. A running
  // file cannot simply be deleted, hence kMoved among the added paths of so many rows. Rows about
  // another starting place set fake::exe again after this call.
  fake::exe = kUninstaller;
}

// The running program is a copy at path.
void runFrom(const std::string& path) { fake::putExe(path, kSetupBytes); }

// A complete install at l, unregistered.
void putInstallAt(const Layout& l) {
  // Four files and no state.json.tmp, so a row that expects this install to go lists these four
  // and the folder, not the longer kInstall. The state and launcher have contents of their own.
  fake::putFile(l.app, kImage);
  fake::putFile(l.uninstaller, kSetupBytes);
  fake::putFile(l.folder + "\\state.json", "{\"other\": 1}");
  fake::putFile(l.launcher, "other launcher");
}

// One case: how the machine looks before, and the full outcome after. A path that is in neither
// list must still be there with the same bytes. The two path lists are compared without regard to
// order; boxes and marks must match in order.
struct Row {
  const char* name;
  std::function<void()> arrange;  // the usual user's environment, a temporary folder, nothing else
  std::deque<std::int32_t> answers;  // after the question's Yes
  Paths removed;                     // exactly what is gone afterwards
  Paths added;                       // exactly what appears
  std::vector<std::string> boxes;    // the texts of the boxes after the question
  Paths marks;                       // marked for deletion at restart, in order
  // Whether the key is absent afterwards. It matters only when there was a key before; without one
  // the loop requires that none has appeared, whatever stands here.
  bool keyGone;
  // Last and with a default, so rows can leave it out. Two rows give it: the one that ends before
  // leaving its start folder, and the one whose change of directory fails.
  std::string cwd = kSystem;         // the current directory afterwards
};

// Takes a copy, so a row can list its paths in the order of removal while the loop collects them
// in the order of a sorted map.
Paths sorted(Paths p) {
  std::sort(p.begin(), p.end());
  return p;
}

// Where the order is the promise: the start folder left before anything is
// removed; the simulator's file first of all; a folder removed only after
// the uninstaller in it has moved or been marked.
void expectOrderPromises() {
  // The fakes record a call as its name, a space and its arguments, so a prefix with the space
  // picks out one function. MoveFileExW counts too, as it is how a path is marked for a restart.
  auto isRemoval = [](const std::string& c) {
    return c.rfind("deleteFile ", 0) == 0 || c.rfind("movePath ", 0) == 0 || c.rfind("removeDir ", 0) == 0 ||
           c.rfind("RegDeleteTreeW ", 0) == 0 || c.rfind("MoveFileExW ", 0) == 0;
  };
  // The earliest call that removes, moves or marks something; both checks that follow are measured
  // from it.
  const auto first = std::find_if(fake::calls.begin(), fake::calls.end(), isRemoval);
  // A run without such a call, like the one that has nothing to ask about, has no order to check.
  if (first == fake::calls.end()) return;
  const int firstAt = static_cast<int>(first - fake::calls.begin());
  // Windows does not remove a directory that is some process's current one, so leaving late would
  // keep the folder. Here only the order counts; whether the change succeeded is seen from
  // row.cwd.
  EXPECT_LT(fake::callIndex("setCurrentDir "), firstAt) << "the start folder is left before anything is removed";
  const bool appDeleted = std::any_of(fake::calls.begin(), fake::calls.end(), [](const std::string& c) {
    // "Ends with" by hand: the backslash, ten letters and ".exe" make 15 characters. The size test
    // keeps the subtraction from wrapping round, and the backslash keeps out names such as
    // MyTindlewick.exe.
    return c.rfind("deleteFile ", 0) == 0 && c.size() > 15 && c.compare(c.size() - 15, 15, "\\Tindlewick.exe") == 0;
  });
  // Rows that touch no simulator file, for instance those where just the launcher goes, are not
  // held to this. The order is what lets Cancel in the retry box leave the install complete:
  // nothing else has been removed when that box appears.
  if (appDeleted) {
    EXPECT_EQ(first->substr(first->size() - 15), "\\Tindlewick.exe") << "the simulator's file goes first: " << *first;
  }
  // Compares each folder removal with all calls after it. Trying the folder while the uninstaller
  // is still in it would fail, and the folder would stay for no reason.
  for (int i = 0; i < static_cast<int>(fake::calls.size()); ++i) {
    const std::string& c = fake::calls[i];
    if (c.rfind("removeDir ", 0) != 0) continue;
    // "removeDir " is 10 characters long. The added backslash limits the match to paths inside the
    // folder: a sibling with a longer name does not count, nor does marking the folder itself,
    // which may well follow a failed removal.
    const std::string folder = c.substr(10) + "\\";
    for (int j = i + 1; j < static_cast<int>(fake::calls.size()); ++j) {
      const std::string& later = fake::calls[j];
      const bool movesFromIt = (later.rfind("movePath " + folder, 0) == 0 || later.rfind("MoveFileExW " + folder, 0) == 0);
      EXPECT_FALSE(movesFromIt) << later << " after " << c;
    }
  }
}

// The rows are full runs through runInstaller(), grouped by what they vary: which install is
// chosen, how far the key's values are believed, links, kept state files, a running simulator, the
// folder, the way out for the uninstaller, and refusals. The loop after the table holds the
// checks, so a new case needs just a row.
TEST(InstallerUninstall, RemovesTheInstallAndSaysWhatIsLeft) {
  const Row rows[] = {
      // ---- which install ----
      {"the registered install, run from its own uninstaller: it moves to the temporary folder", registered, {},
       kInstall, {kMoved}, {kDone}, {}, true},
      {"a backup copy of the install folder: the registered install goes, the backup stays",
       [] {
         registered();
         for (const char* name : {"\\Tindlewick.exe", "\\state.json", "\\state.json.bad"})
           fake::putFile(kBackup + name, std::string("backup ") + name);
         // Must follow registered(), which makes the install's own uninstaller the running
         // program. With the program running elsewhere, the one in the install folder is an
         // ordinary file and is deleted, so nothing appears in the temporary folder.
         runFrom(kBackup + "\\Uninstall.exe");
       },
       {}, kInstall, {}, {kDone}, {}, true},
      {"a copy planted among a user's files: the user's state.json and state.json.bad stay",
       [] {
         registered();
         fake::putFile(kProject + "\\state.json", "the user's own state");
         fake::putFile(kProject + "\\state.json.bad", "the user's own kept file");
         fake::putFile(kProject + "\\Tindlewick.exe", "the user's build");
         // The program's own folder does not decide what is removed; the key does. Judging by its
         // own place would take the user's three files here.
         runFrom(kProject + "\\Uninstall.exe");
       },
       {}, kInstall, {}, {kDone}, {}, true},
      {"the downloaded installer: the install's uninstaller is deleted, the installer stays",
       [] {
         registered();
         // The running program is outside the install folder, so it neither moves nor appears
         // among the removed paths.
         fake::exe = kSetup;
       },
       {}, kInstall, {}, {kDone}, {}, true},
      {"both variables changed: the registered install goes, launcher included; the other stays",
       [] {
         registered();
         fake::env["LOCALAPPDATA"] = kOther.local;
         fake::env["APPDATA"] = kOther.roaming;
         // A whole second install where the variables now point, so that following them instead of
         // the key would show up as files missing there.
         putInstallAt(kOther);
       },
       {}, kInstall, {kMoved}, {kDone}, {}, true},
      {"both variables unset: the registered install goes all the same",
       [] {
         registered();
         // Folder and launcher both come from the key's values, so the layout is not needed here.
         fake::env.clear();
       },
       {}, kInstall, {kMoved}, {kDone}, {}, true},
      {"the uninstaller started by another path to its folder (a drive letter given to it): it moves away",
       [] {
         registered();
         // S:\Tindlewick and the install folder differ as text but are the same folder. The
         // program must notice that it runs from the folder it removes, or it would try to delete
         // itself instead of moving.
         fake::aliases["S:"] = kLocal;
         fake::exe = "S:\\Tindlewick\\Uninstall.exe";
       },
       {}, kInstall, {kMoved}, {kDone}, {}, true},
      {"the key's values in another letter case: trusted, as Windows sets letter case aside",
       [] {
         registered();
         const std::string folder = "C:\\USERS\\USER\\APPDATA\\LOCAL\\TINDLEWICK";
         const std::string launcher = "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\tindlewick.CMD";
         // The aliases lead the other spelling to the same files in the fake. What is left to test
         // is that the values are accepted although their text differs from the usual paths.
         fake::aliases[folder] = kFolder;
         fake::aliases[launcher] = kLauncher;
         setValue(u"InstallLocation", folder);
         setValue(u"LauncherPath", launcher);
       },
       {}, kInstall, {kMoved}, {kDone}, {}, true},
      {"the folder's identity cannot be read: the running uninstaller is not taken for the install's own",
       [] {
         // Without the identity the program cannot tell that the uninstaller in the folder is
         // itself, so it does not move it. The file stays and is marked before its folder, because
         // a restart can remove the folder only once it is empty.
         registered();
         // Asked twice, as the uninstaller's folder and as the install folder.
         fake::fail("identity", kFolder, win::ERROR_ACCESS_DENIED);
         fake::fail("identity", kFolder, win::ERROR_ACCESS_DENIED);
       },
       {}, {kApp, kState, kStateTmp, kLauncher}, {}, {leftText({kUninstaller, kFolder})}, {kUninstaller, kFolder}, true},
      {"an Uninstall.exe in the install folder that is not this program: deleted, never moved",
       [] {
         registered();
         // The running copy has a name the install does not use, so it is left alone, and that
         // alone keeps the folder from being removed.
         runFrom(kFolder + "\\Uninstall (2).exe");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher}, {}, {leftText({kFolder})}, {kFolder}, true},
      {"no key: the layout's install goes", [] {
         putCompleteInstall();
         // With the key gone the folder and launcher come from LOCALAPPDATA and APPDATA, which
         // still point at this install.
         fake::regKeys.clear();
         fake::exe = kUninstaller;
       },
       {}, kInstall, {kMoved}, {kDone}, {}, true},
      {"no key, the variables changed: the layout's install goes, the uninstaller's own folder stays",
       [] {
         putCompleteInstall();
         fake::regKeys.clear();
         fake::exe = kUninstaller;
         fake::env["LOCALAPPDATA"] = kOther.local;
         fake::env["APPDATA"] = kOther.roaming;
         // This install goes because the variables name it. The running uninstaller lies in the
         // first folder, which is not being removed, so it stays in place and nothing is added.
         putInstallAt(kOther);
       },
       {}, {kOther.app, kOther.uninstaller, kOther.folder + "\\state.json", kOther.launcher, kOther.folder}, {},
       {kDone}, {}, true},
      {"no key, a relative LOCALAPPDATA: resolved against the folder it was started in, before it leaves",
       [] {
         putCompleteInstall();
         fake::regKeys.clear();
         fake::cwd = "C:\\Users\\user";
         fake::env["LOCALAPPDATA"] = "AppData\\Local";
       },
       {}, kInstall, {}, {kDone}, {}, true},
      {"no key and no variables: nothing to ask about",
       [] {
         putCompleteInstall();
         fake::regKeys.clear();
         fake::exe = kUninstaller;
         fake::env.clear();
       },
       {}, {}, {}, {}, {}, true, "C:\\"},
      {"a key whose folder is gone: its launcher and the key go, the layout's unregistered folder is not touched",
       [] {
         registered();
         // A well-formed value that leads nowhere is still taken at its word. The layout does not
         // step in, so the files in kFolder stay, and finding nothing at the named place is no
         // failure: the closing box is kDone.
         setValue(u"InstallLocation", "C:\\Users\\user\\AppData\\Local\\Gone\\Tindlewick");
         fake::exe = kSetup;
       },
       {}, {kLauncher}, {}, {kDone}, {}, true},
      {"an older key, without the launcher's value: the layout's launcher",
       [] {
         registered();
         // A single missing value is filled from the layout; the rest of the key is still used.
         fake::regKeys[kKey].erase(u"LauncherPath");
       },
       {}, kInstall, {kMoved}, {kDone}, {}, true},
      {"a key whose folder value is empty: the layout's folder",
       [] {
         registered();
         // An empty value counts as a missing one, so the layout's folder is used, not refused as
         // a path that is not full.
         setValue(u"InstallLocation", "");
       },
       {}, kInstall, {kMoved}, {kDone}, {}, true},
      {"a key without the folder's value, LOCALAPPDATA unset: no folder is named, nothing refused; the launcher "
       "and the key go",
       [] {
         registered();
         fake::regKeys[kKey].erase(u"InstallLocation");
         // The missing value would be filled from LOCALAPPDATA, so without both there is no
         // folder. The files in kFolder stay and are not named, since nothing led to them.
         fake::env.erase("LOCALAPPDATA");
       },
       {}, {kLauncher}, {}, {kDone}, {}, true},
      // ---- a key changed by someone: trusted only as far as it names what the install made ----
      {"the launcher's value names another file: it stays and is named",
       [] {
         registered();
         fake::putFile("C:\\Users\\user\\Documents\\notes.txt", "the user's notes");
         // The last part of the path is not the launcher's name, so the file is refused. The real
         // launcher is not sought in its place: it stays too, which is why kLauncher is missing
         // from the removed paths.
         setValue(u"LauncherPath", "C:\\Users\\user\\Documents\\notes.txt");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kFolder}, {kMoved},
       {leftText({"C:\\Users\\user\\Documents\\notes.txt"})}, {}, true},
      {"the launcher's value names a folder: it stays and is named",
       [] {
         registered();
         // The file below makes Tindlewick.cmd a folder. Its name passes, so it is the check of
         // what lies at the path that has to stop it.
         fake::putFile("C:\\Users\\user\\Documents\\Tindlewick.cmd\\mine.txt", "mine");
         setValue(u"LauncherPath", "C:\\Users\\user\\Documents\\Tindlewick.cmd");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kFolder}, {kMoved},
       {leftText({"C:\\Users\\user\\Documents\\Tindlewick.cmd"})}, {}, true},
      {"a link at the launcher's path: it stays and is named",
       [] {
         registered();
         fake::putFile("C:\\Users\\user\\Documents\\start.cmd", "the user's own script");
         // Turns the launcher already there into a link. Name and place are right, but what it
         // leads to is the user's.
         fake::files[kLauncher].link = true;
         fake::files[kLauncher].target = "C:\\Users\\user\\Documents\\start.cmd";
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kFolder}, {kMoved}, {leftText({kLauncher})}, {}, true},
      {"the launcher's value ends in the launcher's name without being it (MyTindlewick.cmd): it stays and is named",
       [] {
         registered();
         fake::putFile(kDocuments + "\\MyTindlewick.cmd", "the user's own script");
         // A plain "ends with Tindlewick.cmd" would accept this path; the whole last part has to
         // match.
         setValue(u"LauncherPath", kDocuments + "\\MyTindlewick.cmd");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kFolder}, {kMoved},
       {leftText({kDocuments + "\\MyTindlewick.cmd"})}, {}, true},
      {"the folder's value ends in the folder's name without being it (MyTindlewick): untouched; it, what bears "
       "the install's names there and the key are named",
       [] {
         registered();
         for (const char* name : {"\\Tindlewick.exe", "\\state.json", "\\state.json.bad", "\\Uninstall.exe"})
           fake::putFile(kDocuments + "\\MyTindlewick" + name, std::string("the user's own ") + name);
         // The launcher's value is judged apart from the folder's, so the launcher still goes. The
         // uninstaller in kFolder does not move either, as that folder is no longer the one named.
         setValue(u"InstallLocation", kDocuments + "\\MyTindlewick");
       },
       {}, {kLauncher}, {},
       {leftText({kDocuments + "\\MyTindlewick", kDocuments + "\\MyTindlewick\\Tindlewick.exe",
                  kDocuments + "\\MyTindlewick\\Uninstall.exe", kDocuments + "\\MyTindlewick\\state.json",
                  kDocuments + "\\MyTindlewick\\state.json.bad", kKeyShown})},
       {}, false},
      // Relative to the current folder on drive C:, which the uninstall leaves for the system folder.
      {"the folder's value is drive-relative (C:Users\\...): untouched; it, the install's files and the key are named",
       [] {
         registered();
         setValue(u"InstallLocation", "C:Users\\user\\AppData\\Local\\Tindlewick");
         fake::cwd = "C:\\";
       },
       {}, {kLauncher}, {},
       {leftText({"C:Users\\user\\AppData\\Local\\Tindlewick", kApp, kUninstaller, kState, kStateTmp, kKeyShown})},
       {}, false},
      // A refused folder value keeps the key, so the list entry still leads
      // to the install's files that stay, each named as found from the
      // start folder.
      {"the folder's value is not a full path: nothing in any folder is touched; it, the install's files and the "
       "key stay and are named",
       [] {
         registered();
         // Put there to show that a kept state file is found and named too, between state.json and
         // state.json.tmp, even though nothing in the folder is removed.
         fake::putFile(kStateBad, "{");
         setValue(u"InstallLocation", "AppData\\Local\\Tindlewick");
         fake::cwd = "C:\\Users\\user";
       },
       {}, {kLauncher}, {},
       {leftText({"AppData\\Local\\Tindlewick", kApp, kUninstaller, kState, kStateBad, kStateTmp, kKeyShown})}, {},
       false},
      {"the folder's value names a user's folder: untouched; it, what bears the install's names there and the key "
       "are named",
       [] {
         registered();
         fake::putFile(kProject + "\\state.json", "the user's own state");
         fake::putFile(kProject + "\\Uninstall.exe", "the user's own program");
         // No Tindlewick.exe is put in this folder, and so none is named: the box lists what is
         // really there under the install's names, not the full set.
         setValue(u"InstallLocation", kProject);
       },
       {}, {kLauncher}, {},
       {leftText({kProject, kProject + "\\Uninstall.exe", kProject + "\\state.json", kKeyShown})}, {}, false},
      {"the folder's value is a device path: untouched; it, the install's files and the key are named",
       [] {
         registered();
         fake::aliases["\\\\?\\" + kFolder] = kFolder;  // as Windows reads such a path
         // The paths in the box are built from the value as written, so they carry its prefix too.
         setValue(u"InstallLocation", "\\\\?\\" + kFolder);
       },
       {}, {kLauncher}, {},
       {leftText({"\\\\?\\" + kFolder, "\\\\?\\" + kApp, "\\\\?\\" + kUninstaller, "\\\\?\\" + kState,
                  "\\\\?\\" + kStateTmp, kKeyShown})},
       {}, false},
      // ---- links made in Wine's drive: their delete is refused, nothing of the user's goes ----
      {"kept state files that are links, to a user's read-only file elsewhere and to nothing: the user's file "
       "stays, the link to it and the folder are named",
       [] {
         registered();
         fake::putFile(kUserNotes, "the user's notes");
         fake::files[kUserNotes].readOnly = true;
         fake::putLink(kStateBad, kUserNotes);
         // Leads to nothing. Such a link is not named itself, yet it still lies in the folder, so
         // the folder cannot go and is named instead.
         fake::putLink(kFolder + "\\state.json.bad.2", "C:\\Users\\user\\gone.txt");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kStateBad, kFolder})},
       {kFolder}, true},
      {"the launcher and state.json are links to a user's files elsewhere: both stay and are named, the user's "
       "files keep their bytes",
       [] {
         registered();
         fake::putFile(kUserScript, "@echo the user's own script");
         fake::putLink(kLauncher, kUserScript);
         fake::putFile(kUserNotes, "the user's notes");
         // The key goes although something stays at state.json: a link there is not the install's
         // own state file. Compare the row where the real state file cannot be deleted and the key
         // stays.
         fake::putLink(kState, kUserNotes);
       },
       {}, {kApp, kUninstaller, kStateTmp}, {kMoved}, {leftText({kState, kLauncher, kFolder})}, {kFolder}, true},
      {"a link in the folder to another file of the folder: that file goes, the link to nothing stays in the folder",
       [] {
         registered();
         fake::putFile(kFolder + "\\state.json.bad.2", "{");
         // Once state.json.bad.2 is deleted this link leads to nothing. It is then treated like
         // the dangling link above: the folder is named, the link is not.
         fake::putLink(kStateBad, kFolder + "\\state.json.bad.2");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher, kFolder + "\\state.json.bad.2"}, {kMoved},
       {leftText({kFolder})}, {kFolder}, true},
      {"a link at state.json.bad to a user's own file in the folder: that file keeps its bytes and the folder, "
       "the link is named",
       [] {
         registered();
         fake::putFile(kFolder + "\\mynotes.txt", "the user's notes");
         // mynotes.txt is not a name the install uses, so it would stay anyway; the link must not
         // become a way to delete it.
         fake::putLink(kStateBad, kFolder + "\\mynotes.txt");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kStateBad, kFolder})},
       {kFolder}, true},
      {"the install's Uninstall.exe a link to a user's file, the downloaded installer running: refused, never "
       "marked for a restart (which would delete the user's file)",
       [] {
         registered();
         fake::exe = kSetup;
         fake::putFile(kUserNotes, "the user's notes");
         // Replaces the uninstaller by a link. Compare the row where another program holds the
         // real file: there the uninstaller is marked as well, here just the folder is.
         fake::putLink(kUninstaller, kUserNotes);
       },
       {}, {kApp, kState, kStateTmp, kLauncher}, {}, {leftText({kUninstaller, kFolder})}, {kFolder}, true},
      {"the running uninstaller's path a link to a user's running program, refused by the check as it moves: "
       "never marked",
       [] {
         registered();
         fake::putFile(kUserNotes, "the user's program");
         fake::files[kUserNotes].running = true;
         // fake::exe still gives this path, so the program takes it for its own and tries to move
         // it. The refusal must not fall back to a restart mark, as it does for a real file that
         // cannot move.
         fake::putLink(kUninstaller, kUserNotes);
       },
       {}, {kApp, kState, kStateTmp, kLauncher}, {}, {leftText({kUninstaller, kFolder})}, {kFolder}, true},
      {"a read-only kept state file with a second name (a hard link): left as it is and named",
       [] {
         registered();
         fake::putFile(kStateBad, "the user's other copy");
         // Attributes belong to the file and not to one of its names. Clearing read-only in order
         // to delete this name would change the user's other copy as well.
         fake::files[kStateBad].links = 2;
         fake::files[kStateBad].readOnly = true;
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kStateBad, kFolder})},
       {kFolder}, true},
      {"the state file cannot be deleted: it and the key stay and are named",
       [] {
         registered();
         // When the real state file stays, the key is kept with it, so the list of programs still
         // leads to what is left.
         fake::fail("delete", kState, 19);
       },
       {}, {kApp, kUninstaller, kStateTmp, kLauncher}, {kMoved}, {leftText({kState, kKeyShown, kFolder})},
       {kFolder}, false},
      {"the simulator's file cannot be checked (a path the system gives no final path for): it and the key stay",
       [] {
         registered();
         fake::fail("delete", kApp, 206);  // ERROR_FILENAME_EXCED_RANGE
       },
       {}, {kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kApp, kKeyShown, kFolder})},
       {kFolder}, false},
      {"the folder's value a share the system cannot reach (its deletes answer not found, its files cannot be "
       "looked at): they are named, and the key stays with them",
       [] {
         registered();
         const std::string share = "\\\\localhost\\C$\\Users\\user\\AppData\\Local\\Tindlewick";
         setValue(u"InstallLocation", share);
         for (const char* name : {"\\Tindlewick.exe", "\\state.json"}) {
           // Deletes that answer "not found" normally mean there is nothing left to remove. These
           // two entries cannot be looked at, so that answer is not believed: both are named and
           // the key stays. The other names do not exist on the share and go unmentioned.
           fake::files[share + name].unknownKind = true;
           fake::fail("delete", share + name, win::ERROR_PATH_NOT_FOUND);
         }
       },
       {}, {kLauncher}, {},
       {leftText({"\\\\localhost\\C$\\Users\\user\\AppData\\Local\\Tindlewick\\Tindlewick.exe",
                  "\\\\localhost\\C$\\Users\\user\\AppData\\Local\\Tindlewick\\state.json", kKeyShown})},
       {}, false},
      {"what the writes left under their temporary names goes, the launcher's too; other names stay",
       [] {
         registered();
         // The endings .tmp, .tmp.2, .tmp.3 and, in capitals, .TMP.4 are recognised. In .tmp.old
         // no number follows, so that file stays and with it the folder.
         for (const char* name : {"Tindlewick.exe.tmp", "Uninstall.exe.tmp.2", "state.json.tmp.3", "STATE.JSON.TMP.4",
                                  "Tindlewick.exe.tmp.old"})
           fake::putFile(kFolder + "\\" + name, name);
         fake::putFile(kLauncher + ".tmp", "half a launcher");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher, kLauncher + ".tmp", kFolder + "\\Tindlewick.exe.tmp",
            kFolder + "\\Uninstall.exe.tmp.2", kFolder + "\\state.json.tmp.3", kFolder + "\\STATE.JSON.TMP.4"},
       {kMoved}, {leftText({kFolder})}, {kFolder}, true},
      // ---- the kept state files ----
      {"every kept state file goes, in any letter case; another name, or one below, keeps the folder",
       [] {
         registered();
         // Marks the edges of the numbering: no number, 2, 5, 37 and 1000 go, while 1 and 1001 lie
         // outside it. 02 has a leading zero and "old" is no number, so they stay, as does the
         // file in the folder below, which is not searched.
         for (const char* name : {"state.json.bad", "state.json.bad.2", "state.json.bad.37", "STATE.JSON.BAD.5",
                                  "state.json.bad.1000", "state.json.bad.old", "state.json.bad.1", "state.json.bad.02",
                                  "state.json.bad.1001", "sub\\state.json.bad"})
           fake::putFile(kFolder + "\\" + name, name);
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher, kStateBad, kFolder + "\\state.json.bad.2",
            kFolder + "\\state.json.bad.37", kFolder + "\\STATE.JSON.BAD.5", kFolder + "\\state.json.bad.1000"},
       {kMoved}, {leftText({kFolder})}, {kFolder}, true},
      {"a kept state file that cannot go is named",
       [] {
         registered();
         fake::putFile(kFolder + "\\state.json.bad.2", "{");
         // Named but not marked: the restart mark goes to the folder, not to a kept state file.
         fake::files[kFolder + "\\state.json.bad.2"].inUse = true;
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher}, {kMoved},
       {leftText({kFolder + "\\state.json.bad.2", kFolder})},
       {kFolder}, true},
      // ---- the simulator still running ----
      {"simulator running: Retry, still running, it closes (keeping one more state file), Retry",
       [] {
         registered();
         fake::files[kApp].running = true;
         int shown = 0;
         // Counts the retry boxes; the flags are tested first, so the other boxes do not raise the
         // count. At the first one shown becomes 1 and nothing happens; at the second it becomes 2
         // and the simulator closes. The count is captured by value because arrange has returned
         // before a box opens.
         fake::whileBoxOpen = [shown](const fake::Box& box) mutable {
           if (box.flags != 0x35 || ++shown != 2) return;
           fake::files[kApp].running = false;
           // Appears after the loop's snapshot and is gone before its final look, so it is in
           // neither list. Its trace is that the folder could be removed: kept state files must be
           // looked for after the simulator has closed, not before.
           fake::putFile(kFolder + "\\state.json.bad.3", "kept as it closed");
         };
       },
       {win::IDRETRY, win::IDRETRY}, kInstall, {kMoved}, {kRunning, kRunning, kDone}, {}, true},
      {"simulator running: Cancel keeps everything, the key too",
       [] {
         registered();
         // Cancel ends the run at once, without a list of what is left or a closing box.
         fake::files[kApp].running = true;
       },
       {win::IDCANCEL}, {}, {}, {kRunning}, {}, false},
      {"simulator's file held open: a box that cannot be shown counts as Cancel",
       [] {
         registered();
         // The answer 0 is what a message box returns when it cannot be shown. Taking it for Retry
         // could loop without anyone seeing a box.
         fake::files[kApp].inUse = true;
       },
       {0}, {}, {}, {kRunning}, {}, false},
      {"the simulator's file refused for another reason: no retry box, it stays and is named",
       [] {
         registered();
         fake::fail("delete", kApp, 19);  // ERROR_WRITE_PROTECT: closing the simulator would not help
       },
       {}, {kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kApp, kKeyShown, kFolder})}, {kFolder}, false},
      {"the simulator's file protected, not in use (delete and write denied): no retry box",
       [] {
         registered();
         // Windows also refuses with this error to delete a running program, so the delete alone
         // does not tell "running" from "protected". The answer to opening the file decides; here
         // that is denied too, which does not point to use.
         fake::fail("delete", kApp, win::ERROR_ACCESS_DENIED);
         fake::fail("open", kApp, win::ERROR_ACCESS_DENIED);
       },
       {}, {kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kApp, kKeyShown, kFolder})}, {kFolder}, false},
      {"the simulator's file protected from deleting only (delete denied, opens for writing): no retry box",
       [] {
         registered();
         // The other half of the pair: the file opens for writing, so nothing is running from it
         // and Retry would be no help.
         fake::fail("delete", kApp, win::ERROR_ACCESS_DENIED);
       },
       {}, {kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kApp, kKeyShown, kFolder})}, {kFolder}, false},
      {"a link at the simulator's path, its delete refused as held: no retry box",
       [] {
         registered();
         fake::files[kApp].link = true;
         fake::files[kApp].target = "D:\\elsewhere.exe";
         fake::fail("delete", kApp, win::ERROR_SHARING_VIOLATION);
         // For a plain file this answer would mean that it is in use. At a link it speaks of
         // another file, so no box is shown. The key goes, since a link is not the simulator's own
         // file.
         fake::fail("open", kApp, win::ERROR_SHARING_VIOLATION);
       },
       {}, {kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kApp, kFolder})}, {kFolder}, true},
      {"something at the simulator's path that cannot be looked at: no retry box",
       [] {
         registered();
         fake::files[kApp].unknownKind = true;
         fake::fail("delete", kApp, win::ERROR_ACCESS_DENIED);
         // The same answers as for a file in use, but it is not known to be a file. Unlike the
         // link, it may still be the simulator, so the key stays.
         fake::fail("open", kApp, win::ERROR_SHARING_VIOLATION);
       },
       {}, {kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kApp, kKeyShown, kFolder})}, {kFolder}, false},
      {"a folder named Tindlewick.exe: no retry box; it and the install folder stay and are named",
       [] {
         registered();
         // Takes the file out first, so that what stands at the path afterwards is a folder and
         // nothing else.
         fake::files.erase(kApp);
         fake::putDir(kApp);
       },
       {}, {kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kApp, kFolder})}, {kFolder}, true},
      // ---- the folder ----
      {"started in the install folder (as Explorer starts it): it leaves the folder first, and everything goes",
       [] {
         registered();
         fake::cwd = kFolder;
       },
       {}, kInstall, {kMoved}, {kDone}, {}, true},
      {"started in the install folder and it cannot leave: the folder stays, is marked and named",
       [] {
         registered();
         fake::cwd = kFolder;
         // The failure does not end the run: the files go and the uninstaller moves. Just the
         // folder, still the current directory, cannot be removed.
         fake::fail("chdir", kSystem, win::ERROR_ACCESS_DENIED);
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kFolder})}, {kFolder}, true,
       kFolder},
      {"a user's file in the folder: the folder stays, is marked and named",
       [] {
         registered();
         fake::putFile(kFolder + "\\notes.txt", "the user's own file");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher}, {kMoved}, {leftText({kFolder})}, {kFolder}, true},
      {"the install folder is a junction to another drive: what is in it goes, the link stays and is named with "
       "the uninstaller that could not move",
       [] {
         registered();
         fake::files[kFolder].link = true;
         // The files are really on D: while the temporary folder is on C:, and a running file
         // cannot be moved to another volume. The uninstaller is marked instead; the folder, being
         // a link, is named but not marked.
         fake::files[kFolder].target = "D:\\Tindlewick";
       },
       {}, {kApp, kState, kStateTmp, kLauncher}, {}, {leftText({kUninstaller, kFolder})}, {kUninstaller}, true},
      // ---- where the running uninstaller goes ----
      {"temporary folder on another volume: the uninstaller, then its folder, are marked, and both named",
       [] {
         registered();
         fake::temp = "D:\\Temp\\";
         // The folder exists, so what fails is the move across volumes and not a missing target.
         fake::putDir("D:\\Temp");
       },
       {}, {kApp, kState, kStateTmp, kLauncher}, {}, {leftText({kUninstaller, kFolder})}, {kUninstaller, kFolder},
       true},
      {"no temporary folder: the uninstaller, then its folder, are marked, and both named",
       [] {
         registered();
         fake::temp = "";
       },
       {}, {kApp, kState, kStateTmp, kLauncher}, {}, {leftText({kUninstaller, kFolder})}, {kUninstaller, kFolder},
       true},
      {"a temporary name taken by an earlier copy: the next random name, and the earlier copy goes",
       [] {
         registered();
         // Its name has the form of a moved uninstaller, so it is swept up as an earlier copy. The
         // move itself must not overwrite it and goes on to the next name.
         fake::putFile(kMoved, "someone else's");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher, kFolder, kMoved}, {kMovedSecond}, {kDone}, {}, true},
      {"no random source: names from the clock, never the same twice",
       [] {
         registered();
         fake::processPrngWorks = false;
         fake::bcryptWorks = false;
         // Takes the first name the clock gives, ending in cc00. The next attempt adds one and
         // ends in cc01; reading a clock that has not moved would otherwise give the taken name
         // again.
         fake::putFile(kTemp + "\\Tindlewick-uninstall-182ca13ad89ecc00.exe", "someone else's");
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher, kFolder,
            kTemp + "\\Tindlewick-uninstall-182ca13ad89ecc00.exe"},
       {kTemp + "\\Tindlewick-uninstall-182ca13ad89ecc01.exe"}, {kDone}, {}, true},
      {"the install's uninstaller held by another program while the downloaded installer runs: named and marked",
       [] {
         registered();
         fake::exe = kSetup;
         // Not the running program, so it is not moved. It is a real file of the install, though,
         // so a restart may delete it.
         fake::files[kUninstaller].inUse = true;
       },
       {}, {kApp, kState, kStateTmp, kLauncher}, {}, {leftText({kUninstaller, kFolder})}, {kUninstaller, kFolder},
       true},
      // ---- the copies earlier uninstalls moved away ----
      {"earlier uninstalls' copies in the temporary folder go; one still running and every other name stay",
       [] {
         registered();
         fake::putFile(kTemp + "\\Tindlewick-uninstall-0123456789abcdef.exe", kSetupBytes);
         fake::putFile(kTemp + "\\Tindlewick-uninstall-fedcba9876543210.exe", kSetupBytes);
         fake::putFile(kTemp + "\\Tindlewick-uninstall-00112233445566ff.exe", kSetupBytes);
         // A copy whose program has not ended yet. It stays without being named, since the closing
         // box is still kDone.
         fake::files[kTemp + "\\Tindlewick-uninstall-00112233445566ff.exe"].running = true;
         // Near misses, each off by one thing: capital digits, 15 or 17 digits instead of 16, the
         // letter g, a further ending, .EXE, something in front, a capital U, no digits, no .exe,
         // or a folder below. Letter case counts here, unlike with the kept state files.
         for (const char* name :
              {"Tindlewick-uninstall-0123456789ABCDEF.exe", "Tindlewick-uninstall-0123456789abcde.exe",
               "Tindlewick-uninstall-0123456789abcdef0.exe", "Tindlewick-uninstall-0123456789abcdeg.exe",
               "Tindlewick-uninstall-1123456789abcdef.exe.bak", "Tindlewick-uninstall-2123456789abcdef.EXE",
               "My-Tindlewick-uninstall-3123456789abcdef.exe", "Tindlewick-Uninstall-5123456789abcdef.exe",
               "Tindlewick-uninstall-.exe", "Tindlewick-uninstall-6123456789abcdef",
               "sub\\Tindlewick-uninstall-4123456789abcdef.exe", "notes.txt"})
           fake::putFile(kTemp + "\\" + name, name);
       },
       {}, {kApp, kUninstaller, kState, kStateTmp, kLauncher, kFolder,
            kTemp + "\\Tindlewick-uninstall-0123456789abcdef.exe",
            kTemp + "\\Tindlewick-uninstall-fedcba9876543210.exe"},
       {kMoved}, {kDone}, {}, true},
      // ---- what refuses ----
      {"what refuses stays and is named, in the order of the removals, the key included",
       [] {
         registered();
         // Read-only alone does not keep the state file, so it is among the removed paths and
         // missing from the box.
         fake::files[kState].readOnly = true;  // cleared before the delete
         fake::fail("delete", kStateTmp, win::ERROR_ACCESS_DENIED);
         fake::putFile(kStateBad, "{");
         fake::fail("delete", kStateBad, win::ERROR_SHARING_VIOLATION);
         fake::fail("delete", kLauncher, win::ERROR_ACCESS_DENIED);
         // The key's own removal is attempted and fails, so it is named between the launcher and
         // the folder, which is tried last.
         fake::regDeleteTreeResult = 5;
       },
       {}, {kApp, kUninstaller, kState}, {kMoved},
       {leftText({kStateBad, kStateTmp, kLauncher, kKeyShown, kFolder})}, {kFolder},
       false},
      {"nothing installed, no key: both boxes all the same", [] { fake::regKeys.clear(); }, {}, {}, {}, {kDone}, {},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    usualEnvironment();
    // With the closing backslash, as Windows reports the temporary folder. Set before arrange() so
    // that a row can change it.
    fake::temp = kTemp + "\\";
    fake::putDir(kTemp);
    row.arrange();
    // Taken after arrange(), so the comparison sees what the uninstall did and not how the row was
    // set up.
    std::map<std::string, std::string> before;
    for (const auto& [path, node] : fake::files) before[path] = node.bytes;
    const bool keyBefore = fake::regKeys.count(kKey) != 0;
    fake::answers = row.answers;
    // The question comes first in a run, so its Yes goes ahead of the row's own answers.
    fake::answers.push_front(win::IDYES);
    // Drops what the set-up may have recorded, so the order check starts with the uninstall's
    // first call.
    fake::calls.clear();
    installer::runInstaller(u"\"" + fake::utf16(fake::exe) + u"\" /uninstall");

    Paths removed, added;
    // Sorts the earlier paths into gone and kept. The kept ones must have the same bytes, which
    // catches a file written through a link as well.
    for (const auto& [path, bytes] : before) {
      if (!fake::exists(path))
        removed.push_back(path);
      else
        EXPECT_EQ(fake::fileBytes(path), bytes) << path;
    }
    // Just the paths are compared here; the contents of the moved uninstaller are checked in the
    // next test.
    for (const auto& [path, node] : fake::files)
      if (before.count(path) == 0) added.push_back(path);
    EXPECT_EQ(removed, sorted(row.removed));
    EXPECT_EQ(added, sorted(row.added));
    std::vector<std::string> boxes;
    for (const auto& box : fake::boxes) boxes.push_back(fake::utf8(box.text));
    // Takes off the question, so that rows list what follows it. A silent run has no box at all
    // and must pass an empty list to the comparison.
    if (!boxes.empty()) {
      EXPECT_EQ(boxes.front(), kQuestion);
      boxes.erase(boxes.begin());
    }
    EXPECT_EQ(boxes, row.boxes);
    // Runs over the fake's own list, so the question's caption and flags are checked too.
    for (const auto& box : fake::boxes) {
      EXPECT_EQ(fake::utf8(box.caption), expected::uninstallCaption);
      EXPECT_EQ(box.flags, flagsOf(fake::utf8(box.text))) << fake::utf8(box.text);
    }
    EXPECT_EQ(fake::restartMarks, row.marks);
    // With a key before, it must be gone exactly when the row says so. Without one the right side
    // is true, so the uninstall must not have created it.
    EXPECT_EQ(fake::regKeys.count(kKey) == 0, row.keyGone || !keyBefore);
    EXPECT_EQ(fake::cwd, row.cwd);
    // Left out for a silent run, where the Yes put in front is rightly still there.
    if (!fake::boxes.empty()) {
      EXPECT_TRUE(fake::answers.empty()) << "every answer was asked for";
    }
    EXPECT_TRUE(fake::regOpenKeys.empty()) << "every key opened is closed";
    expectOrderPromises();
  }
}

// The uninstaller that moved away is the running program itself, whole.
TEST(InstallerUninstall, MovedUninstallerIsTheSameRunningFile) {
  usualEnvironment();
  fake::temp = kTemp + "\\";
  fake::putDir(kTemp);
  registered();
  // Just the question needs an answer: the simulator is not running, so no retry box comes.
  fake::answers = {win::IDYES};
  installer::runInstaller(u"\"" + fake::utf16(kUninstaller) + u"\" /uninstall");

  // Stops the test on failure, because the lines below read the entry at this path.
  ASSERT_TRUE(fake::exists(kMoved));
  EXPECT_EQ(fake::fileBytes(kMoved), kSetupBytes);
  // Tells a move from a copy: the file that is running is now at the new path, not a second file
  // with the same bytes.
  EXPECT_TRUE(fake::files[kMoved].running);
  EXPECT_TRUE(fake::exists(kPrograms)) << "the launcher's folder is not touched";
}

// Without a key the layout is all there is: either variable unset or empty
// ends the uninstall silently, as before.
TEST(InstallerUninstall, NoKeyAndNoLayoutEndsSilently) {
  // Four runs: either variable, unset or empty. One of the two is not enough, as the folder and
  // the launcher each need their own.
  for (const char* variable : {"LOCALAPPDATA", "APPDATA"}) {
    for (const bool empty : {false, true}) {
      SCOPED_TRACE(std::string(variable) + (empty ? " empty" : " unset"));
      usualEnvironment();
      // A complete install is there to be removed, so the silence comes from the missing layout
      // and not from an empty disk.
      putCompleteInstall();
      fake::regKeys.clear();
      if (empty)
        fake::env[variable] = "";
      else
        fake::env.erase(variable);
      const auto before = fake::files;
      installer::runInstaller(u"TindlewickSetup.exe /uninstall");
      // No answer is queued, not even for the question, since no box may appear.
      EXPECT_TRUE(fake::boxes.empty());
      EXPECT_EQ(fake::files.size(), before.size());
      EXPECT_TRUE(fake::restartMarks.empty());
    }
  }
}

}  // namespace
}  // namespace inst
