// tw_probe_load <dll name>: loads the DLL by bare name with the default
// search order, as careless code would. Copied beside the planted DLLs it
// shows which names a program can be tricked into loading from its own
// folder here, so that the product's clean result means something.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (argc < 2) return 2;
  return LoadLibraryW(argv[1]) ? 0 : 1;
}
