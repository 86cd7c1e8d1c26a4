// TindlewickSetup.exe's process entry; everything else is in the tw_installer library.
#include "installer/installer.h"  // before <windows.h>: its macros would rewrite our constants

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything loads a DLL on our behalf: this file usually runs from a
  // Downloads folder, where a planted DLL may wait.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  installer::runInstaller(reinterpret_cast<const char16_t*>(GetCommandLineW()));
  return 0;  // every path, a failed or refused install included
}
