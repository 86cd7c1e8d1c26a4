// What the scenarios share: where the product lies, scratch user profiles,
// the product's fixed texts, and a few steps that many scenarios take.
#pragma once

#include "tests/e2e/harness_windows.h"

#include <string>
#include <vector>

namespace e2e {

struct Context {
  std::wstring bin;        // folder of the built executables
  std::wstring setupExe;   // bin\TindlewickSetup.exe
  std::wstring appExe;     // bin\Tindlewick.exe
  std::wstring plantDll;   // tw_plant.dll, beside the driver
  std::wstring probeExe;   // tw_probe_load.exe, beside the driver
  std::wstring scratch;    // every scenario's files live below this folder
};
extern Context ctx;

// A scratch user: LOCALAPPDATA and APPDATA of its own, a temporary folder
// (TEMP and TMP) in Local as on Windows, a Downloads folder with a copy of the
// installer, and the install layout those imply.
struct Profile {
  std::wstring root, local, roaming, downloads, temp;
  std::wstring setup;        // downloads\TindlewickSetup.exe
  std::wstring installDir, appFile, uninstaller, launcher, stateFile;
  Env env;
};
// Creates (anew) scratch\<name> with empty Local (but for Local\Temp) and
// Roaming folders below <name>\<profileDir>. The installer copy is made only
// when withSetup.
Profile makeProfile(const std::wstring& name, const std::wstring& profileDir = L"AppData",
                    bool withSetup = true);

extern const wchar_t* const kUninstallKey;   // below HKEY_CURRENT_USER

// The product's own texts.
extern const wchar_t* const kInstallQuestion;
extern const wchar_t* const kInstallSuccess;
extern const wchar_t* const kInstallFailurePrefix;
extern const wchar_t* const kUninstallQuestion;
extern const wchar_t* const kUninstallDone;
extern const wchar_t* const kUninstallRunning;
extern const wchar_t* const kUninstallLeftPrefix;   // the paths left follow, one a line
extern const wchar_t* const kSetupCaption;
extern const wchar_t* const kUninstallCaption;
extern const wchar_t* const kSimTitle;
extern const wchar_t* const kSimBoxCaption;
extern const wchar_t* const kDefaultActivity;   // the two default lines, CR LF between
extern const char* const kDefaultLine1;
extern const char* const kDefaultLine2;

// Runs the profile's installer copy (or exe) and answers Yes, OK, then closes
// the simulator it starts. Reports one check, "<what>: install completes".
bool installFully(const Profile& p, const std::string& what, const std::wstring* exe = nullptr);

// Starts the simulator at exe with the environment and waits for its window.
bool startSim(const std::wstring& exe, const Env& env, Proc& proc, HWND& main);

// "tdtest_local_" and 20 lower-case hexadecimal digits.
bool isIdentity(const std::wstring& s);

// Every file and folder below dir, as relative paths (sorted).
std::vector<std::wstring> listTree(const std::wstring& dir);
// Every file and folder below the profile's Local folder but its empty
// temporary folder.
std::vector<std::wstring> listLocal(const Profile& p);
std::string listText(const std::vector<std::wstring>& entries);

// The state file as the simulator writes it (members in order, two-space
// indentation, LF line ends, no final LF). Balances are given already
// formatted and sorted; activity absent (nullptr) is written as null.
struct StateText {
  std::string identity;
  std::vector<std::pair<std::string, std::string>> balances;
  bool activityNull = false;
  std::vector<std::string> activity;
  std::string updatedAt;
};
std::string stateJson(const StateText& s);
// The string value of "updated_at" in a state file, "" when there is none.
std::string updatedAtOf(const std::string& file);
// 2025-03-14T09:27:10Z shape.
bool isUtcStamp(const std::string& s);

// The scenarios. Each prints its own checks.
void scenarioInstall();
void scenarioReinstall();
void scenarioArguments();
void scenarioWindow();
void scenarioFonts();
void scenarioNames();
void scenarioOperations();
void scenarioKeyboard();
void scenarioStateFile();
void scenarioCrash();
void scenarioHostile();
void scenarioLauncher();
void scenarioUninstall();
void scenarioBinaries();
void scenarioReadme();
// The main job's automatic answers: install with screenshots.
int answerInstall();

}  // namespace e2e
