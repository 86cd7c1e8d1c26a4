// Tindlewick.exe's process entry; everything else is in the tw_app library.
#include "app/window/window.h"  // before <windows.h>: its macros would rewrite our constants

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // First of all: nothing loaded later on our behalf may be searched for in
  // the executable's folder (a Downloads folder can hold planted DLLs).
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  return runSimulator();
}
