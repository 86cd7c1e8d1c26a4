// The fault table: every file step of the install and of saveState failing in
// each way the file system fails (access denied, a file or folder in the way,
// the disk full in the middle of a write, the file in use), through the fake
// platform. For each row: what the user is shown and what is on disk after.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/sandbox/wallet.h"
#include "installer/installer.h"
#include "tests/fakes/fake.h"
#include "tests/fakes/fake_registry.h"
#include "tests/unit/expected_texts.h"
#include "tests/unit/installer_fixture.h"
#include "tests/unit/simulator_fixture.h"
#include "tests/unit/state_example.h"

namespace inst {
namespace {

// ---- install ---------------------------------------------------------------------

const std::string kDenied = "Access is denied.";
const std::string kPathNotFound = "The system cannot find the path specified.";
const std::string kDiskFull = "There is not enough space on the disk.";
const std::string kInUse = "The process cannot access the file because it is being used by another process.";

enum class Fault { AccessDenied, InTheWay, DiskFull, InUse };

const char* faultName(Fault f) {
  switch (f) {
    case Fault::AccessDenied: return "access denied";
    case Fault::InTheWay: return "in the way";
    case Fault::DiskFull: return "disk full midway";
    case Fault::InUse: return "in use";
  }
  return "?";
}

// What a path holds after the run.
struct Expect {
  enum Kind { Missing, Folder, Bytes } kind;
  std::string bytes;
};
const Expect kMissing{Expect::Missing, ""};
const Expect kDir{Expect::Folder, ""};
Expect holds(const std::string& bytes) { return {Expect::Bytes, bytes}; }

void expectPath(const std::string& path, const Expect& want, const std::string& label) {
  const auto it = fake::files.find(path);
  switch (want.kind) {
    case Expect::Missing:
      EXPECT_EQ(it, fake::files.end()) << label << ": " << path << " should not exist";
      break;
    case Expect::Folder:
      ASSERT_NE(it, fake::files.end()) << label << ": " << path;
      EXPECT_TRUE(it->second.dir) << label << ": " << path << " should be a folder";
      break;
    case Expect::Bytes:
      ASSERT_NE(it, fake::files.end()) << label << ": " << path;
      EXPECT_FALSE(it->second.dir) << label << ": " << path;
      EXPECT_EQ(it->second.bytes, want.bytes) << label << ": " << path;
      break;
  }
}

struct InstallFault {
  const char* step;
  Fault fault;
  std::function<void()> arrange;
  // The text after "Tindlewick could not be installed.\n\n"; empty when the
  // step's failure is ignored and the install completes.
  std::string error;
  Expect folder, app, uninstaller, launcher;
};

TEST(FaultInjection, InstallStepsFailingInEachWay) {
  const InstallFault rows[] = {
      // Install folder: the install stops.
      {"install folder", Fault::AccessDenied, [] { fake::fail("mkdir", kFolder, 5); },
       "mkdir " + kFolder + ": " + kDenied, kMissing, kMissing, kMissing, kMissing},
      {"install folder", Fault::InTheWay, [] { fake::putFile(kFolder, "a file"); },
       "mkdir " + kFolder + ": " + kPathNotFound, holds("a file"), kMissing, kMissing, kMissing},
      {"install folder", Fault::DiskFull, [] { fake::fail("mkdir", kFolder, 112); },
       "mkdir " + kFolder + ": " + kDiskFull, kMissing, kMissing, kMissing, kMissing},
      // Application file: the install stops.
      {"application file", Fault::AccessDenied, [] { fake::fail("open", kApp, 5); },
       "open " + kApp + ": " + kDenied, kDir, kMissing, kMissing, kMissing},
      {"application file (read-only)", Fault::AccessDenied,
       [] {
         fake::putFile(kApp, "old app");
         fake::files[kApp].readOnly = true;
       },
       "open " + kApp + ": " + kDenied, kDir, holds("old app"), kMissing, kMissing},
      {"application file", Fault::InTheWay, [] { fake::putDir(kApp); },
       "open " + kApp + ": " + kDenied, kDir, kDir, kMissing, kMissing},
      {"application file", Fault::DiskFull, [] { fake::fail("write", kApp, 112, 7); },
       "write " + kApp + ": " + kDiskFull, kDir, kMissing, kMissing, kMissing},
      {"application file", Fault::InUse,
       [] {
         fake::putFile(kApp, "running simulator");
         fake::files[kApp].running = true;  // its image: Windows refuses to open it for writing
       },
       "open " + kApp + ": " + kInUse, kDir, holds("running simulator"), kMissing, kMissing},
      // The running installer's own file cannot be held: the install stops
      // before anything is made.
      {"own file", Fault::AccessDenied, [] { fake::fail("open", kSetup, 5); },
       "open " + kSetup + ": " + kDenied, kMissing, kMissing, kMissing, kMissing},
      {"own file", Fault::InUse, [] { fake::fail("open", kSetup, 32); },
       "open " + kSetup + ": " + kInUse, kMissing, kMissing, kMissing, kMissing},
      // Uninstaller file, reading the held installer: the install stops.
      {"uninstaller (read of self)", Fault::AccessDenied, [] { fake::fail("read", kSetup, 5); },
       "read " + kSetup + ": " + kDenied, kDir, holds(kImage), kMissing, kMissing},
      // Uninstaller file, writing the copy: the install stops.
      {"uninstaller (write)", Fault::AccessDenied, [] { fake::fail("open", kUninstaller, 5); },
       "open " + kUninstaller + ": " + kDenied, kDir, holds(kImage), kMissing, kMissing},
      {"uninstaller (write)", Fault::InTheWay, [] { fake::putDir(kUninstaller); },
       "open " + kUninstaller + ": " + kDenied, kDir, holds(kImage), kDir, kMissing},
      {"uninstaller (write)", Fault::DiskFull, [] { fake::fail("write", kUninstaller, 112, 4); },
       "write " + kUninstaller + ": " + kDiskFull, kDir, holds(kImage), kMissing, kMissing},
      {"uninstaller (write)", Fault::InUse,
       [] {
         fake::putFile(kUninstaller, "running uninstaller");
         fake::files[kUninstaller].running = true;  // its image: Windows refuses to open it for writing
       },
       "open " + kUninstaller + ": " + kInUse, kDir, holds(kImage), holds("running uninstaller"), kMissing},
      // Launcher folder: ignored, the install completes without a launcher.
      {"launcher folder", Fault::AccessDenied, [] { fake::fail("mkdir", kPrograms, 5); }, "", kDir, holds(kImage),
       holds(kSetupBytes), kMissing},
      {"launcher folder", Fault::InTheWay, [] { fake::putFile(kStartMenu, "a file"); }, "", kDir, holds(kImage),
       holds(kSetupBytes), kMissing},
      {"launcher folder", Fault::DiskFull, [] { fake::fail("mkdir", kPrograms, 112); }, "", kDir, holds(kImage),
       holds(kSetupBytes), kMissing},
      // Launcher file: ignored; a cut-short write never reaches the path.
      {"launcher file", Fault::AccessDenied, [] { fake::fail("open", kLauncher, 5); }, "", kDir, holds(kImage),
       holds(kSetupBytes), kMissing},
      {"launcher file", Fault::InTheWay, [] { fake::putDir(kLauncher); }, "", kDir, holds(kImage), holds(kSetupBytes),
       kDir},
      {"launcher file", Fault::DiskFull, [] { fake::fail("write", kLauncher, 112, 9); }, "", kDir, holds(kImage),
       holds(kSetupBytes), kMissing},
      {"launcher file", Fault::InUse,
       [] {
         fake::putFile(kLauncher, "old launcher");
         fake::files[kLauncher].inUse = true;
       },
       "", kDir, holds(kImage), holds(kSetupBytes), holds("old launcher")},
  };

  for (const auto& row : rows) {
    const std::string label = std::string(row.step) + ", " + faultName(row.fault);
    usualEnvironment();
    row.arrange();
    fake::answers = {win::IDYES};

    installer::runInstaller(kSetupCommand);

    const bool stops = !row.error.empty();
    ASSERT_EQ(fake::boxes.size(), 2u) << label;
    EXPECT_EQ(fake::utf8(fake::boxes[0].caption), expected::setupCaption) << label;
    EXPECT_EQ(fake::boxes[0].flags, 0x44u) << label;
    const fake::Box& last = fake::boxes[1];
    EXPECT_EQ(last.owner, 0u) << label;
    EXPECT_EQ(fake::utf8(last.caption), expected::setupCaption) << label;
    if (stops) {
      EXPECT_EQ(fake::utf8(last.text), expected::installFailurePrefix + row.error) << label;
      EXPECT_EQ(last.flags, 0x30u) << label;
      EXPECT_TRUE(fake::started.empty()) << label;
      EXPECT_TRUE(fake::regKeys.empty()) << label << ": no uninstall entry after a stopped install";
    } else {
      EXPECT_EQ(fake::utf8(last.text).rfind("Tindlewick Testnet was installed", 0), 0u) << label;
      EXPECT_EQ(last.flags, 0x40u) << label;
      EXPECT_EQ(fake::started, std::vector<std::string>{kApp}) << label;
      EXPECT_EQ(fake::regKeys[kKey].size(), 8u) << label << ": the uninstall entry is still written";
    }
    expectPath(kFolder, row.folder, label);
    expectPath(kApp, row.app, label);
    expectPath(kUninstaller, row.uninstaller, label);
    expectPath(kLauncher, row.launcher, label);
    EXPECT_EQ(fake::fileBytes(kSetup), kSetupBytes) << label << ": the running installer is never touched";
    EXPECT_TRUE(fake::heldFiles.empty()) << label << ": the installer's own file is closed";
  }
}

// ---- saveState ---------------------------------------------------------------------

// The simulator's state file (not the usual install's).
const std::string kSimFolder = sim::localAppData + "\\Tindlewick";
const std::string kSimState = sim::stateFile;
const std::string kSimTemp = kSimState + ".tmp";

struct SaveFault {
  const char* step;
  Fault fault;
  std::function<void()> arrange;  // the previous file is in place unless noted
  std::function<void()> clear;    // undoes what arrange left behind, for the retry
  bool previousFile;              // false: the folder itself cannot be made
};

// Every row: the save fails silently, the previous state.json keeps its bytes
// and still loads, no temporary file is left behind (unless another process
// holds it), and once the fault is gone the next save writes the new record.
TEST(FaultInjection, SaveStateFailingInEachWayLosesNothing) {
  const auto none = [] {};
  const SaveFault rows[] = {
      {"temporary file", Fault::AccessDenied, [] { fake::fail("open", kSimTemp, 5); }, none, true},
      {"replace (state.json read-only)", Fault::AccessDenied, [] { fake::files[kSimState].readOnly = true; },
       [] { fake::files[kSimState].readOnly = false; }, true},
      {"replace", Fault::AccessDenied, [] { fake::fail("rename", kSimState, 5); }, none, true},
      {"folder", Fault::AccessDenied,
       [] {
         fake::files.erase(kSimState);
         fake::files.erase(kSimFolder);
         fake::fail("mkdir", kSimFolder, 5);
       },
       none, false},
      {"replace", Fault::InTheWay,
       [] {
         fake::files.erase(kSimState);
         fake::putDir(kSimState);
       },
       [] { fake::files.erase(kSimState); }, false},
      {"folder", Fault::InTheWay,
       [] {
         fake::files.erase(kSimState);
         fake::files.erase(kSimFolder);
         fake::putFile(kSimFolder, "a file");
       },
       [] { fake::files.erase(kSimFolder); }, false},
      {"temporary file, write", Fault::DiskFull, [] { fake::fail("write", kSimTemp, 112, 10); }, none, true},
      {"temporary file, flush", Fault::DiskFull, [] { fake::fail("flush", kSimTemp, 112); }, none, true},
      {"replace (state.json open elsewhere)", Fault::InUse, [] { fake::files[kSimState].inUse = true; },
       [] { fake::files[kSimState].inUse = false; }, true},
      {"replace", Fault::InUse, [] { fake::fail("rename", kSimState, 32); }, none, true},
  };

  WalletState previous;
  ASSERT_TRUE(decodeState(workedExampleFile, previous));
  const WalletState next{"tdtest_local_0123456789abcdef0123",
                         std::map<std::string, double>{{"Bitcoin Testnet", 0.5}, {"Solana Devnet", 7}},
                         std::vector<std::string>{"10:30:00  Local faucet added 25 SOL-DEV"}, ""};

  for (const auto& row : rows) {
    const std::string label = std::string(row.step) + ", " + faultName(row.fault);
    fake::reset();
    sim::clearGlobals();
    statePath = kSimState;
    fake::putFile(kSimState, workedExampleFile);
    row.arrange();
    const auto before = fake::files;
    fake::setClock(2025, 3, 14, 9, 30, 0, 60);
    state = next;

    saveState();

    // Silent: nothing shown, the record in memory goes on (stamped).
    EXPECT_TRUE(fake::boxes.empty()) << label;
    EXPECT_EQ(state.Identity, next.Identity) << label;
    EXPECT_EQ(state.Balances, next.Balances) << label;
    EXPECT_EQ(state.UpdatedAt, "2025-03-14T09:30:00Z") << label;
    // Nothing lost: the file system is as it was before the save, the previous
    // state.json included, byte for byte.
    EXPECT_EQ(fake::files.size(), before.size()) << label;
    for (const auto& [path, node] : before) {
      ASSERT_TRUE(fake::exists(path)) << label << ": " << path << " went missing";
      EXPECT_EQ(fake::files[path].dir, node.dir) << label << ": " << path;
      EXPECT_EQ(fake::files[path].bytes, node.bytes) << label << ": " << path;
    }
    if (row.previousFile) {
      EXPECT_EQ(fake::fileBytes(kSimState), workedExampleFile) << label;
      // And it still loads as the previous record.
      const bool inUse = fake::files[kSimState].inUse;
      fake::files[kSimState].inUse = false;  // another reader does not stop ours here
      loadState();
      fake::files[kSimState].inUse = inUse;
      EXPECT_EQ(state.Identity, previous.Identity) << label;
      EXPECT_EQ(state.Balances, previous.Balances) << label;
      EXPECT_EQ(state.Activity, previous.Activity) << label;
      EXPECT_EQ(state.UpdatedAt, previous.UpdatedAt) << label;
    } else {
      EXPECT_FALSE(fake::exists(kSimState) && !fake::files[kSimState].dir) << label;
    }

    // The fault gone, the next save writes the record whole.
    row.clear();
    state = next;
    saveState();
    std::string expected;
    ASSERT_TRUE(encodeState(state, expected)) << label;
    EXPECT_EQ(fake::fileBytes(kSimState), expected) << label << ": the retry";
    EXPECT_FALSE(fake::exists(kSimTemp)) << label;
  }
}

// A temporary name taken by something the save did not make never stops it:
// the save takes the next free name of the pattern, leaves what is there as
// it was, and leaves no temporary file of its own. A close that fails once
// the new file is renamed into place is reported, and the new file stays.
TEST(FaultInjection, SaveStatePassesOverATakenTemporaryName) {
  const std::string kUserFile = "C:\\Users\\tester\\Documents\\letter.txt";
  struct Row {
    const char* name;
    std::function<void()> arrange;
  };
  const Row rows[] = {
      {"a folder at state.json.tmp", [] { fake::putDir(kSimTemp); }},
      {"state.json.tmp open in another program",
       [] {
         fake::putFile(kSimTemp, "another process's");
         fake::files[kSimTemp].inUse = true;
       }},
      {"state.json.tmp a Unix link to a user's file", [&] { fake::putLink(kSimTemp, kUserFile); }},
      {"state.json.tmp a Unix link to nothing", [] { fake::putLink(kSimTemp, "C:\\gone.txt"); }},
      {"state.json.tmp a file with a second name",
       [] {
         fake::putFile(kSimTemp, "a user's file, hard-linked");
         fake::files[kSimTemp].links = 2;
         fake::files[kSimTemp].readOnly = true;
       }},
      {"close fails after the rename", [] { fake::fail("close", kSimTemp, 112); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake::reset();
    sim::clearGlobals();
    statePath = kSimState;
    fake::putFile(kSimState, workedExampleFile);
    fake::putFile(kUserFile, "Dear user,");
    row.arrange();
    const auto before = fake::files;
    saveState();
    std::string expected;
    ASSERT_TRUE(encodeState(state, expected));
    EXPECT_EQ(fake::fileBytes(kSimState), expected);
    EXPECT_EQ(fake::fileBytes(kUserFile), "Dear user,");
    // What was at state.json.tmp is as it was, and nothing else is left.
    EXPECT_EQ(fake::files.size(), before.size());
    if (auto it = before.find(kSimTemp); it != before.end()) {
      ASSERT_TRUE(fake::exists(kSimTemp));
      EXPECT_EQ(fake::files[kSimTemp].bytes, it->second.bytes);
      EXPECT_EQ(fake::files[kSimTemp].dir, it->second.dir);
      EXPECT_EQ(fake::files[kSimTemp].readOnly, it->second.readOnly);
    }
  }
}

// A state.json the simulator could not use (here: saved with a byte-order
// mark) is moved aside to state.json.bad before the first save writes. Every
// row: while that move fails, nothing is written and the user's file stays as
// it was; once the fault is gone, the next save moves it aside and writes the
// record. When the write after a move fails, the user's bytes are in
// state.json.bad all the same. (A kept name that is taken is no fault: the
// file goes to the next one; see the wallet state's tests.)
struct SetAsideFault {
  const char* step;
  Fault fault;
  std::function<void()> arrange;  // the user's unusable state.json is in place
  std::function<void()> clear;    // undoes what arrange left behind, for the retry
  bool moved;                     // the move went through; what failed came after it
};

TEST(FaultInjection, SettingARejectedFileAsideFailingInEachWayLosesNothing) {
  const std::string kBad = kSimState + ".bad";
  const auto none = [] {};
  const SetAsideFault rows[] = {
      {"move", Fault::AccessDenied, [] { fake::fail("move", kSimState, 5); }, none, false},
      {"move (state.json open elsewhere)", Fault::InUse, [] { fake::files[kSimState].inUse = true; },
       [] { fake::files[kSimState].inUse = false; }, false},
      {"move (state.json held with no sharing)", Fault::InUse,
       [] { fake::files[kSimState].lockedSleeps = fake::Node::lockedForGood; },
       [] { fake::files[kSimState].lockedSleeps = 0; }, false},
      {"move", Fault::InUse, [] { fake::fail("move", kSimState, 32); }, none, false},
      {"temporary file after the move", Fault::AccessDenied, [] { fake::fail("open", kSimTemp, 5); }, none, true},
      {"temporary file after the move, write", Fault::DiskFull, [] { fake::fail("write", kSimTemp, 112, 10); },
       none, true},
  };
  const std::string users = "\xEF\xBB\xBF" + workedExampleFile;

  for (const auto& row : rows) {
    const std::string label = std::string(row.step) + ", " + faultName(row.fault);
    fake::reset();
    sim::clearGlobals();
    statePath = kSimState;
    fake::putFile(kSimState, users);
    loadState();
    ASSERT_EQ(state.UpdatedAt, "") << label << ": the file must be rejected (a fresh sandbox)";
    row.arrange();
    const auto before = fake::files;
    const WalletState shown = state;
    fake::setClock(2025, 3, 14, 9, 30, 0, 60);

    saveState();

    EXPECT_TRUE(fake::boxes.empty()) << label;
    EXPECT_EQ(state.Identity, shown.Identity) << label;
    EXPECT_EQ(state.UpdatedAt, "2025-03-14T09:30:00Z") << label;
    if (row.moved) {
      EXPECT_EQ(fake::fileBytes(kBad), users) << label;
      EXPECT_FALSE(fake::exists(kSimState)) << label;
    } else {
      // Not a byte written while the user's file is still in the way.
      EXPECT_LT(fake::callIndex("writeFile"), 0) << label;
      EXPECT_EQ(fake::files.size(), before.size()) << label;
      for (const auto& [path, node] : before) {
        ASSERT_TRUE(fake::exists(path)) << label << ": " << path << " went missing";
        EXPECT_EQ(fake::files[path].dir, node.dir) << label << ": " << path;
        EXPECT_EQ(fake::files[path].bytes, node.bytes) << label << ": " << path;
      }
    }
    EXPECT_FALSE(fake::exists(kSimTemp)) << label;

    // The fault gone, the next save keeps the user's file and writes the record.
    row.clear();
    saveState();
    std::string expected;
    ASSERT_TRUE(encodeState(state, expected)) << label;
    EXPECT_EQ(fake::fileBytes(kSimState), expected) << label << ": the retry";
    EXPECT_EQ(fake::fileBytes(kBad), users) << label << ": the retry";
    EXPECT_FALSE(fake::exists(kSimTemp)) << label;
  }
}

}  // namespace
}  // namespace inst
