// What an install is, by name: the one list the installer's layout, install,
// uninstall and branch choice and the simulator's state file all take their
// names from. Compile-time constants only; nothing is copied at run time.
#pragma once

#include <cstddef>
#include <string_view>

namespace names {

// A name with its UTF-16 form, both made by the compiler: the UTF-16 form is
// for comparisons under Unicode case folding. Every name here is plain ASCII,
// whose UTF-16 units are its bytes.
template <std::size_t N>
struct Name {
  char utf8[N] = {};
  char16_t utf16[N] = {};
  constexpr explicit Name(const char (&name)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      utf8[i] = name[i];
      utf16[i] = static_cast<char16_t>(name[i]);
    }
  }
  constexpr operator std::string_view() const { return {utf8, N - 1}; }
  constexpr std::u16string_view wide() const { return {utf16, N - 1}; }
};

// The install folder, in %LOCALAPPDATA%.
inline constexpr Name folder{"Tindlewick"};
// In the install folder: the simulator and the uninstaller.
inline constexpr Name app{"Tindlewick.exe"};
inline constexpr Name uninstaller{"Uninstall.exe"};
// The simulator's state file, in the install folder.
inline constexpr Name stateFile{"state.json"};
// Every whole-file write (the install's files, the state file) creates its
// path with this suffix first, then renames it over the path (plat::writeFile);
// a crash may leave it behind. Numbered when taken (platform/kept_files.h).
inline constexpr Name saveSuffix{".tmp"};
// A state file the simulator could not use is kept beside it as stateFile +
// keptSuffix, then stateFile + keptSuffix + ".2" and so on (platform/kept_files.h).
inline constexpr Name keptSuffix{".bad"};
// The launcher, in %APPDATA% under these folders (the user's Start menu).
inline constexpr Name launcher{"Tindlewick.cmd"};
inline constexpr std::string_view launcherFolders[] = {"Microsoft", "Windows", "Start Menu", "Programs"};

}  // namespace names
