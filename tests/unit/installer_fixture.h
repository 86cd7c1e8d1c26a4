// The installer against the fakes as the usual user runs it: a profile folder
// with the two app data variables, TindlewickSetup.exe run from Downloads, the
// image it carries, and what a complete install leaves on disk and in the
// registry. Shared by installer_test.cpp and fault_injection_test.cpp.
#pragma once

#include <string>

#include "installer/installer.h"
#include "tests/fakes/fake.h"
#include "tests/fakes/fake_registry.h"

namespace inst {

// Where an install goes for the user whose profile folder is home.
struct Layout {
  std::string local, roaming;  // LOCALAPPDATA, APPDATA
  std::string folder, app, uninstaller;
  std::string startMenu, programs, launcher;
};

inline Layout layoutFor(const std::string& home) {
  Layout l;
  l.local = home + "\\AppData\\Local";
  l.roaming = home + "\\AppData\\Roaming";
  l.folder = l.local + "\\Tindlewick";
  l.app = l.folder + "\\Tindlewick.exe";
  l.uninstaller = l.folder + "\\Uninstall.exe";
  l.startMenu = l.roaming + "\\Microsoft\\Windows\\Start Menu";
  l.programs = l.startMenu + "\\Programs";
  l.launcher = l.programs + "\\Tindlewick.cmd";
  return l;
}

// The usual user's paths.
inline const Layout kUsual = layoutFor("C:\\Users\\user");
inline const std::string& kLocal = kUsual.local;
inline const std::string& kRoaming = kUsual.roaming;
inline const std::string& kFolder = kUsual.folder;
inline const std::string& kApp = kUsual.app;
inline const std::string& kUninstaller = kUsual.uninstaller;
inline const std::string& kStartMenu = kUsual.startMenu;
inline const std::string& kPrograms = kUsual.programs;
inline const std::string& kLauncher = kUsual.launcher;
inline const std::string kState = kFolder + "\\state.json";
inline const std::string kStateTmp = kFolder + "\\state.json.tmp";

// The downloaded installer, the running program, and how Explorer starts it.
inline const std::string kSetup = "C:\\Users\\user\\Downloads\\TindlewickSetup.exe";
inline const std::u16string kSetupCommand = u"\"" + fake::utf16(kSetup) + u"\"";

// The image the installer carries here (installer_image.cpp) and the running
// installer's own bytes: each with a NUL, high bytes and CR LF, so that a
// conversion of any kind, or a copy that stops at a NUL, shows.
inline const std::string kImage(reinterpret_cast<const char*>(installer::appImage), installer::appImageSize);
inline const std::string kSetupBytes("MZ\x90\0setup\xff\r\n", 13);

// The launcher the usual install writes: the plain two lines.
inline const std::string kLauncherBytes = "@echo off\r\nstart \"\" \"" + kApp + "\"\r\n";

// The uninstall entry: HKEY_CURRENT_USER, the subkey, and its name in fake::regKeys.
constexpr win::Handle kHKCU = 0xFFFFFFFF80000001ull;
inline const std::string kKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tindlewick";
inline const std::string kKey = fake::regKeyName(kHKCU, fake::utf16(kKeyPath));

// REG_SZ bytes as Windows stores them: UTF-16LE with one NUL unit.
inline std::string regSz(const std::u16string& s) {
  std::string out;
  for (char16_t u : s) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out + std::string(2, '\0');
}

// A clean fake system with the usual user's variables, running kSetup.
inline void usualEnvironment() {
  fake::reset();
  fake::env["LOCALAPPDATA"] = kLocal;
  fake::env["APPDATA"] = kRoaming;
  fake::putExe(kSetup, kSetupBytes);
}

// What a complete install leaves: its files, the simulator's state (and a
// temporary file of it), the launcher, and the uninstall entry with a subkey.
inline void putCompleteInstall() {
  fake::putFile(kApp, kImage);
  fake::putFile(kUninstaller, kSetupBytes);
  fake::putFile(kState, "{}");
  fake::putFile(kStateTmp, "{");
  fake::putFile(kLauncher, "launcher");
  fake::regKeys[kKey][u"DisplayName"] = {1, regSz(u"Tindlewick Testnet")};
  fake::regKeys[kKey + "\\Sub"];
}

}  // namespace inst
