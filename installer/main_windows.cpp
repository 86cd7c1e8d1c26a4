// TindlewickSetup.exe's process entry; everything else is in the library.
#include <windows.h>

#include "installer/installer.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything loads a DLL on our behalf: this file usually runs from a
  // Downloads folder, where a planted DLL may wait.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  installer::runInstaller(reinterpret_cast<const char16_t*>(GetCommandLineW()));
  return 0;
}
