// tw_probe_load <dll name>: loads the DLL by bare name with the default
// search order, as careless code would. Copied beside the planted DLLs it
// shows which names a program can be tricked into loading from its own
// folder here, so that the product's clean result means something.
//
// tw_probe_load --button: creates (and destroys) a Button window. The probe
// carries no manifest, so a "tw_probe_load.exe.manifest" beside it is obeyed:
// the control for the planted-manifest row.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (argc < 2) return 2;
  if (lstrcmpW(argv[1], L"--button") == 0) {
    // user32 from the system folder, by hand: an import of it would load a
    // user32.dll planted beside the probe at every start, and spoil the
    // planted-DLL control.
    HMODULE user32 = LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto create = reinterpret_cast<decltype(&CreateWindowExW)>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "CreateWindowExW")));
    auto destroy = reinterpret_cast<decltype(&DestroyWindow)>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "DestroyWindow")));
    if (!create || !destroy) return 1;
    HWND button = create(0, L"Button", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
    if (!button) return 1;
    destroy(button);
    return 0;
  }
  return LoadLibraryW(argv[1]) ? 0 : 1;
}
