// TindlewickSetup.exe: install and uninstall for the current Windows user.
//
// Everything here is portable C++: Windows is reached only through the bound
// procedures (platform/bound_procs.h) and the platform functions
// (platform/platform.h), so native tests run it against the fakes.
//
// Failures are values: a function that can fail returns a plat::Error, an
// error value, empty on success; its text is what the failure box shows.
// Nothing is rolled back after a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/win_types.h"

namespace installer {

// ---- entry (entry.cpp) ----------------------------------------------------------

// The whole run for one command line (as GetCommandLineW gives it): the
// uninstall branch when an argument after the first (the program's path) is
// the uninstall switch, or when the program's own file name is
// "Uninstall.exe" in any letter case (Unicode simple case folding); else the
// install question, the install and its failure box. The install branch opens the program's own file
// before its question and holds it until the run ends, so the file that
// becomes the uninstaller is the program that asked (see plat::openSelf);
// the uninstall branch does not, since it must be able to move its own file
// away. Every path ends normally; the process exit code is always 0.
void runInstaller(std::u16string_view commandLine);

// The argument list by the C runtime's rules. The first element, the program
// path, ends at the first space or tab outside double quotes, and its quotes
// only group. Later elements: white space separates, double quotes group;
// 2n backslashes before a quote give n backslashes and the quote groups,
// 2n+1 give n backslashes and a literal quote; backslashes before anything
// else are literal; "" inside a quoted part is one literal quote.
std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine);

// "/uninstall" or "--uninstall" under Unicode simple case folding; whole
// argument only.
bool isUninstallSwitch(std::u16string_view argument);

// ---- dialogs (dialogs.cpp) ------------------------------------------------------

// MessageBoxW with no owner window; the button that closed the box (IDOK,
// IDYES, IDNO) or 0 when the box could not be shown.
std::int32_t messageBox(const std::string& text, const std::string& caption,
                        win::MessageBoxFlags flags);

extern const char setupCaption[];
extern const char uninstallCaption[];
extern const char installQuestionText[];
extern const char installFailureText[];   // the error's text follows directly
extern const char installSuccessText[];
extern const char uninstallQuestionText[];
extern const char uninstallDoneText[];
extern const char uninstallRunningText[];
extern const char uninstallLeftText[];    // the paths left follow, one a line

constexpr win::MessageBoxFlags installQuestionFlags = win::MB_YESNO | win::MB_ICONINFORMATION;
constexpr win::MessageBoxFlags installFailureFlags = win::MB_OK | win::MB_ICONWARNING;
constexpr win::MessageBoxFlags installSuccessFlags = win::MB_OK | win::MB_ICONINFORMATION;
constexpr win::MessageBoxFlags uninstallQuestionFlags = win::MB_YESNO | win::MB_ICONWARNING;
constexpr win::MessageBoxFlags uninstallDoneFlags = win::MB_OK | win::MB_ICONINFORMATION;
constexpr win::MessageBoxFlags uninstallRunningFlags = win::MB_RETRYCANCEL | win::MB_ICONWARNING;
constexpr win::MessageBoxFlags uninstallLeftFlags = win::MB_OK | win::MB_ICONWARNING;
static_assert(installQuestionFlags == 68 && installFailureFlags == 48 && installSuccessFlags == 64 &&
              uninstallQuestionFlags == 52 && uninstallDoneFlags == 64 &&
              uninstallRunningFlags == 53 && uninstallLeftFlags == 48);

// ---- layout (layout.cpp) --------------------------------------------------------

struct InstallPaths {
  std::string folder;       // %LOCALAPPDATA%\Tindlewick
  std::string app;          // folder\Tindlewick.exe
  std::string uninstaller;  // folder\Uninstall.exe
  std::string launcher;     // %APPDATA%\Microsoft\Windows\Start Menu\Programs\Tindlewick.cmd
};

extern const char layoutUnavailableError[];  // "Windows app data folders are unavailable"

// Computes the four paths from LOCALAPPDATA and APPDATA and the install's
// names (platform/install_names.h), lexically (nothing on disk is looked at).
// Fails with layoutUnavailableError when either variable is unset or empty;
// paths is then four empty texts.
[[nodiscard]] plat::Error installPaths(InstallPaths& paths);

// ---- install (install.cpp) ------------------------------------------------------

// The embedded simulator executable, byte for byte. The Windows build
// generates its definition from the finished Tindlewick.exe; tests define
// their own.
extern const unsigned char appImage[];
extern const std::size_t appImageSize;
// The SHA-256 of appImage, computed by the build from the same file.
extern const unsigned char appImageSha256[32];

extern const char damagedInstallerMessage[];  // "The file is damaged; download the installer again."

// Empty when image's SHA-256 (the system's, BCryptHash) equals expected; else
// "verify <installerPath>: " followed by damagedInstallerMessage. A hash that
// the system fails to compute counts as a mismatch: nothing unchecked is written.
[[nodiscard]] plat::Error checkImage(std::string_view image, const unsigned char (&expected)[32],
                                     const std::string& installerPath);

// The embedded image checked against its recorded hash and the held own
// file against the running program (self's error; both before anything is
// created, and both errors name self's path), layout, install folder,
// application file, uninstaller file (copied from self), launcher (failure
// ignored), uninstall entry (reports nothing), success box, start of the
// simulator in the install folder. Returns the first error of a step that ends the
// install, or the error of the start, which comes after the success box.
[[nodiscard]] plat::Error install(const plat::SelfFile& self);

// Copies the running executable's file, through the handle held in self, to
// target (mode 0755). Errors: self's own error when it could not be opened or
// no longer held the running program; reading it; writing target (a partial
// target may stay).
[[nodiscard]] plat::Error copySelf(const plat::SelfFile& self, const std::string& target);

// Creates the launcher's folder (with its parents) and writes the launcher
// script (mode 0644) that starts app. The file is not attempted when the
// folder fails.
[[nodiscard]] plat::Error createLauncher(const std::string& launcher, const std::string& app);

// The launcher script's bytes. cmd expands %...% even inside quotes and reads
// a script in the OEM code page, so every % of the path is doubled, and the
// path is written in the OEM code page when it maps there exactly; otherwise
// the script first switches the console to UTF-8 (chcp by its full path) and
// carries the path in UTF-8. A path with a ! turns delayed expansion off
// before the start line. Any other path gives the two plain lines.
std::string launcherScript(const std::string& app);

// ---- uninstall entry (registry.cpp) ---------------------------------------------

// "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tindlewick" under HKCU.
extern const char uninstallKeyPath[];

// Creates or opens the uninstall key and writes its seven values, then the
// launcher's path as the eighth. Gives up silently when the key cannot be
// created or opened; a failed value does not stop the others; an opened key
// is always closed. Reports nothing.
void registerUninstall(const std::string& folder, const std::string& uninstaller, const std::string& launcher);

// What the uninstall key says of the install: InstallLocation and
// LauncherPath, each "" when it is missing, empty, not a REG_SZ or longer
// than any path. Nothing here judges what they name.
struct Registration {
  std::string folder;
  std::string launcher;
};

// False, reg untouched, when the key cannot be opened for reading
// (KEY_QUERY_VALUE; closed at once); else its two paths in reg.
bool readRegistration(Registration& reg);

// False only when opening the key answers "not found": a key that refuses to
// be opened is still there.
bool uninstallKeyExists();

// Deletes the uninstall key with its values and subkeys; a missing key or a
// refusal is ignored.
void removeUninstallRegistration();

// ---- uninstall (uninstall.cpp) --------------------------------------------------

// Removes the install the uninstall key names, from whatever copy runs it
// and in whatever environment. ownPath: the running program's file, "" when
// it cannot be found (no copy is then its own).
// - Where: the key's InstallLocation and LauncherPath, else the layout's (for a missing or empty value, or no key).
// - Without a key that opens and without a layout: ends silently, without a box.
// - Asks first; resolves the layout in the folder it started in, then leaves it for the system folder.
// - A value not a full path ending in the install's name (Tindlewick, Tindlewick.cmd): never touched, named.
// - A refused folder keeps the key, and the install's files found in it are named after it.
// - Order: app file, state file, kept and temporary files (listed then), launcher and its temporary file, key,
//   uninstaller, folder.
// - A running simulator: asks to close it and retry; Cancel, or no box, ends with nothing removed.
// - Every file goes through plat::deleteFile: a link elsewhere or to another name, or a hard link, stays, named.
// - The launcher goes only as a plain file; the folder only when empty and not a link.
// - The key stays, named, while the simulator's file or the state file stays or cannot be looked at.
// - Its own uninstaller (Uninstall.exe, in the install folder by plat::fileIdentity) moves to the temporary folder.
// - Any other copy of the uninstaller that runs it, and that copy's folder, are never touched.
// - A restart mark only for an uninstaller in use and a folder that cannot be removed.
// - Copies earlier uninstalls moved to the temporary folder are deleted once they no longer run.
// - The last box: "removed" only when every part is gone, the key included; else what is left, in order.
// - A path that is not there counts as removed.
void uninstall(const std::string& ownPath);

}  // namespace installer
