// The shipped files themselves: PE headers, imports, resources, and that no
// DLL is ever taken from the folder the executable was started from.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace e2e {

namespace {

// One leaf of the resource directory: type, name and language, each an id
// (named entries are reported as named), and its bytes.
struct Resource {
  bool namedType = false, namedName = false;
  uint32_t type = 0, name = 0, language = 0;
  std::string data;
};

struct PeInfo {
  std::string error;   // empty when the headers could be read
  unsigned machine = 0, magic = 0, subsystem = 0;
  std::vector<std::string> sections;
  std::vector<std::string> imports;
  unsigned resourceSize = 0, delayImportSize = 0;
  std::vector<Resource> resources;
  std::string resourceError;   // the resource directory could not be walked
};

template <typename T>
bool at(const std::string& b, size_t off, T& v) {
  if (off + sizeof(T) > b.size()) return false;
  std::memcpy(&v, b.data() + off, sizeof(T));
  return true;
}

// The three levels of a resource directory (type, name, language) down to
// each data entry. Offsets inside the directory count from its start; a data
// entry gives the bytes' RVA.
template <typename OffsetOf>
void readResources(const std::string& b, size_t root, OffsetOf offsetOf, PeInfo& pe) {
  if (root == std::string::npos) {
    pe.resourceError = "the resource directory lies in no section";
    return;
  }
  // (offset of a directory, level, the ids above it)
  struct Pending { size_t at; int level; Resource above; };
  std::vector<Pending> todo{{root, 0, {}}};
  while (!todo.empty()) {
    Pending d = todo.back();
    todo.pop_back();
    uint16_t named = 0, ids = 0;
    if (!at(b, d.at + 12, named) || !at(b, d.at + 14, ids) || pe.resources.size() > 64) {
      pe.resourceError = "a resource directory is cut short";
      return;
    }
    for (unsigned i = 0; i < unsigned(named) + ids; ++i) {
      uint32_t nameField = 0, target = 0;
      if (!at(b, d.at + 16 + 8 * i, nameField) || !at(b, d.at + 16 + 8 * i + 4, target)) {
        pe.resourceError = "a resource entry is cut short";
        return;
      }
      Resource r = d.above;
      const bool isNamed = (nameField & 0x80000000u) != 0;
      const uint32_t id = nameField & 0x7FFFFFFFu;
      if (d.level == 0) { r.namedType = isNamed; r.type = id; }
      if (d.level == 1) { r.namedName = isNamed; r.name = id; }
      if (d.level == 2) r.language = id;
      const bool subdirectory = (target & 0x80000000u) != 0;
      const size_t next = root + (target & 0x7FFFFFFFu);
      if (subdirectory != (d.level < 2)) {
        pe.resourceError = "the resource directory is not three levels deep";
        return;
      }
      if (subdirectory) {
        todo.push_back({next, d.level + 1, r});
        continue;
      }
      uint32_t dataRva = 0, dataSize = 0;
      size_t dataAt = std::string::npos;
      if (!at(b, next, dataRva) || !at(b, next + 4, dataSize) ||
          (dataAt = offsetOf(dataRva)) == std::string::npos || dataAt + dataSize > b.size()) {
        pe.resourceError = "a resource's data lies outside the file";
        return;
      }
      r.data = b.substr(dataAt, dataSize);
      pe.resources.push_back(r);
    }
  }
}

PeInfo readPe(const std::string& b) {
  PeInfo pe;
  uint32_t lfanew = 0, sig = 0;
  if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z' || !at(b, 0x3C, lfanew) || !at(b, lfanew, sig) || sig != 0x4550) {
    pe.error = "not a PE file";
    return pe;
  }
  size_t coff = lfanew + 4;
  uint16_t machine = 0, nsec = 0, optSize = 0, magic = 0, subsystem = 0;
  at(b, coff, machine);
  at(b, coff + 2, nsec);
  at(b, coff + 16, optSize);
  size_t opt = coff + 20;
  at(b, opt, magic);
  pe.machine = machine;
  pe.magic = magic;
  if (magic != 0x20B) {
    pe.error = "not PE32+";
    return pe;
  }
  at(b, opt + 68, subsystem);
  pe.subsystem = subsystem;
  uint32_t ndirs = 0;
  at(b, opt + 108, ndirs);
  auto dir = [&](unsigned i, uint32_t& rva, uint32_t& size) {
    rva = size = 0;
    if (i >= ndirs) return;
    at(b, opt + 112 + 8 * i, rva);
    at(b, opt + 112 + 8 * i + 4, size);
  };
  struct Sec { uint32_t va, vsize, raw, rawSize; };
  std::vector<Sec> secs;
  size_t sh = opt + optSize;
  for (unsigned i = 0; i < nsec; ++i) {
    size_t s = sh + 40 * i;
    if (s + 40 > b.size()) break;
    std::string name(b.data() + s, 8);
    name = name.substr(0, name.find('\0'));
    pe.sections.push_back(name);
    Sec x{};
    at(b, s + 8, x.vsize);
    at(b, s + 12, x.va);
    at(b, s + 16, x.rawSize);
    at(b, s + 20, x.raw);
    secs.push_back(x);
  }
  auto offsetOf = [&](uint32_t rva) -> size_t {
    for (const auto& s : secs)
      if (rva >= s.va && rva < s.va + std::max(s.vsize, s.rawSize)) return s.raw + (rva - s.va);
    return std::string::npos;
  };
  uint32_t rva = 0, size = 0;
  dir(2, rva, pe.resourceSize);
  if (rva != 0) readResources(b, offsetOf(rva), offsetOf, pe);
  dir(13, rva, pe.delayImportSize);
  dir(1, rva, size);
  size_t imp = rva ? offsetOf(rva) : std::string::npos;
  for (size_t d = imp; imp != std::string::npos; d += 20) {
    uint32_t nameRva = 0, thunk = 0;
    if (!at(b, d + 12, nameRva) || !at(b, d + 16, thunk)) break;
    if (nameRva == 0 && thunk == 0) break;
    size_t no = offsetOf(nameRva);
    if (no == std::string::npos || no >= b.size()) break;
    pe.imports.push_back(std::string(b.c_str() + no));
  }
  return pe;
}

std::string lower(std::string s) {
  for (auto& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : ", ") + x;
  return s.empty() ? "(none)" : s;
}

std::string describe(const std::vector<Resource>& resources) {
  std::string s;
  for (const auto& r : resources) {
    s += (s.empty() ? "" : ", ") + std::string("type ") + (r.namedType ? "(named) " : "") + std::to_string(r.type) +
         " id " + (r.namedName ? "(named) " : "") + std::to_string(r.name) + " language " + std::to_string(r.language) +
         " (" + std::to_string(r.data.size()) + " bytes)";
  }
  return s.empty() ? "none" : s;
}

// Exactly one resource, the application manifest (RT_MANIFEST 24, id 1),
// asking for asInvoker and nothing that changes how the program looks or
// which DLLs it loads.
void checkManifest(const PeInfo& pe, const std::string& name) {
  if (!check(pe.resourceError.empty(), name + ": resource directory readable", pe.resourceError)) return;
  const bool one = pe.resources.size() == 1 && !pe.resources[0].namedType && pe.resources[0].type == 24 &&
                   !pe.resources[0].namedName && pe.resources[0].name == 1;
  if (!check(one, name + ": one resource, the manifest (RT_MANIFEST, id 1)", "resources: " + describe(pe.resources)))
    return;
  const std::string xml = pe.resources[0].data, lowered = lower(xml);
  std::vector<std::string> wrong;
  if (xml.find("level=\"asInvoker\"") == std::string::npos) wrong.push_back("no level=\"asInvoker\"");
  if (xml.find("uiAccess=\"false\"") == std::string::npos) wrong.push_back("no uiAccess=\"false\"");
  for (const char* absent : {"dependency", "dpiaware", "supportedos", "<file"})
    if (lowered.find(absent) != std::string::npos) wrong.push_back(std::string("holds ") + absent);
  check(wrong.empty(), name + ": the manifest asks for asInvoker, no dependency, no DPI awareness",
        joined(wrong) + ": " + visible(xml));
}

void checkExecutable(const std::wstring& path, const std::string& name) {
  std::string bytes;
  if (!check(readBytes(path, bytes), name + ": built", "cannot read " + utf8(path))) return;
  PeInfo pe = readPe(bytes);
  if (!check(pe.error.empty(), name + ": PE headers", pe.error)) return;
  check(pe.machine == 0x8664, name + ": 64-bit x64 executable", "machine " + std::to_string(pe.machine));
  checkEq(pe.subsystem, 2, name + ": GUI subsystem");
  checkManifest(pe, name);
  std::vector<std::string> lowered;
  for (const auto& i : pe.imports) lowered.push_back(lower(i));
  std::sort(lowered.begin(), lowered.end());
  check(lowered == std::vector<std::string>{"kernel32.dll", "msvcrt.dll"} && pe.delayImportSize == 0,
        name + ": imports only KERNEL32.dll and msvcrt.dll",
        "imports " + joined(pe.imports) + (pe.delayImportSize ? ", plus delay-loaded imports" : ""));
}

// Names a planted DLL could take. Windows itself loads the KnownDLLs
// (kernel32, msvcrt, user32, gdi32, advapi32, ...) only from the system
// folder; the rest are what an installer in a Downloads folder is attacked with.
// The last row: COM and the accessibility layer, which the simulator's window
// starts (ole32 bound by name, oleacc made by COM, and what those load).
const wchar_t* const kPlantNames[] = {
    L"user32.dll",  L"gdi32.dll",   L"advapi32.dll", L"bcrypt.dll",  L"bcryptprimitives.dll",
    L"version.dll", L"uxtheme.dll", L"dwmapi.dll",   L"imm32.dll",   L"comctl32.dll",
    L"cryptbase.dll", L"winmm.dll", L"userenv.dll",  L"profapi.dll", L"shell32.dll",
    L"ole32.dll",   L"oleacc.dll",  L"combase.dll",  L"oleaut32.dll", L"rpcrt4.dll", L"uiautomationcore.dll",
};

std::wstring marker(const std::wstring& folder, const std::wstring& dll) {
  return joinPath(folder, dll) + L".loaded";
}

std::vector<std::wstring> markersPresent(const std::wstring& folder, const std::vector<std::wstring>& names) {
  std::vector<std::wstring> found;
  for (const auto& n : names)
    if (fileExists(marker(folder, n))) found.push_back(n);
  return found;
}

void plantedDlls() {
  Profile p = makeProfile(L"planted");
  std::wstring folder = p.downloads;
  std::wstring probe = joinPath(folder, L"tw_probe_load.exe");
  std::wstring app = joinPath(folder, L"Tindlewick.exe");
  bool ready = copyFile(ctx.probeExe, probe) && copyFile(ctx.appExe, app) && fileExists(p.setup);
  for (const wchar_t* n : kPlantNames) ready = ready && copyFile(ctx.plantDll, joinPath(folder, n));
  if (!check(ready, "planted DLLs: folder prepared", "could not copy the product, the probe or tw_plant.dll"))
    return;
  // Wine prefers its own built-in copy of a system DLL to a file of that name
  // beside the program. Told to prefer native files for these three programs
  // (as Windows does for every DLL that is not a KnownDLL), it searches like
  // Windows. Wine reads this per program name from the registry; the
  // environment of a started process does not reach its loader.
  const wchar_t* const programs[] = {L"tw_probe_load.exe", L"TindlewickSetup.exe", L"Tindlewick.exe"};
  for (const wchar_t* prog : programs) {
    HKEY k;
    std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + prog + L"\\DllOverrides";
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS)
      continue;
    for (const wchar_t* n : kPlantNames) {
      std::wstring base = n, order = L"native,builtin";
      base.resize(base.size() - 4);
      RegSetValueExW(k, base.c_str(), 0, REG_SZ, (const BYTE*)order.c_str(), (DWORD)(order.size() + 1) * 2);
    }
    RegCloseKey(k);
  }
  struct Restore {
    const wchar_t* const* programs;
    ~Restore() {
      for (int i = 0; i < 3; ++i)
        regDeleteTree(HKEY_CURRENT_USER, std::wstring(L"Software\\Wine\\AppDefaults\\") + programs[i]);
    }
  } restore{programs};

  // The control: which of these names does a program that loads by bare name
  // pick up from its own folder here? Only those prove anything below.
  std::vector<std::wstring> plantable, ignored;
  for (const wchar_t* n : kPlantNames) {
    Proc pr;
    DWORD code = 0;
    if (start(probe, n, p.env, pr)) waitExit(pr, kWaitMs, code);
    (fileExists(marker(folder, n)) ? plantable : ignored).push_back(n);
    DeleteFileW(marker(folder, n).c_str());
  }
  if (!check(!plantable.empty(), "planted DLLs: the control loads a planted DLL by bare name",
             "no planted name was ever loaded from the program's folder, so the test proves nothing"))
    return;
  if (!ignored.empty())
    note("planted DLLs: Wine never loads these names from a program's own folder, so they prove nothing here: " +
         listText(ignored));

  // The installer, through a whole install, then the simulator, through
  // start-up and close; what each left is looked at on its own.
  installFully(p, "planted DLLs: installer beside planted DLLs");
  std::vector<std::wstring> byInstaller = markersPresent(folder, plantable);
  for (const auto& n : byInstaller) DeleteFileW(marker(folder, n).c_str());
  Proc sim;
  HWND w = nullptr;
  DWORD code = 0;
  if (check(startSim(app, p.env, sim, w), "planted DLLs: simulator beside planted DLLs opens its window")) {
    press(w, kNewIdentity);   // the random source is loaded on demand
    closeSim(w, sim, code);
  }
  std::vector<std::wstring> bySimulator = markersPresent(folder, plantable);
  note("planted DLLs: kernel32.dll and msvcrt.dll, the two imports, are not planted: Windows takes these KnownDLLs "
       "only from the system folder, before the program runs, and Wine's loader has no such rule to show");
  // Wine's imm32 delay-loads ole32 by bare name when a window takes the
  // focus (the installer's message boxes), past SetDefaultDllDirectories; on
  // Windows ole32 is a KnownDLL, taken from the system folder only. The
  // simulator binds ole32 from the system folder before that happens.
  const auto wineOle32 = std::find(byInstaller.begin(), byInstaller.end(), std::wstring(L"ole32.dll"));
  if (wineOle32 != byInstaller.end()) {
    byInstaller.erase(wineOle32);
    note("planted DLLs: under Wine the installer's message boxes load a planted ole32.dll (Wine's imm32 loads it "
         "by bare name); Windows takes ole32, a KnownDLL, from the system folder only");
  }
  check(byInstaller.empty(), "planted DLLs: the installer loads nothing from its folder (" +
                                 std::to_string(plantable.size()) + " names tried)",
        "loaded: " + listText(byInstaller));
  check(bySimulator.empty(), "planted DLLs: the simulator loads nothing from its folder (" +
                                 std::to_string(plantable.size()) + " names tried, COM and oleacc among them)",
        "loaded: " + listText(bySimulator));
}

// A manifest beside a program that has none of its own is obeyed before the
// program's first instruction; this one sends the Button class to x.dll from
// the same folder. The probe, which carries no manifest, shows that Wine obeys
// it; the installer (whose boxes have buttons) and the simulator (which makes
// buttons) carry their own and must ignore it.
void plantedManifest() {
  Profile p = makeProfile(L"planted-manifest");
  const std::wstring folder = p.downloads;
  const std::wstring probe = joinPath(folder, L"tw_probe_load.exe");
  const std::wstring app = joinPath(folder, L"Tindlewick.exe");
  const std::wstring dll = joinPath(folder, L"x.dll"), loaded = marker(folder, L"x.dll");
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
      "  <file name=\"x.dll\"><windowClass>Button</windowClass></file>\r\n"
      "</assembly>\r\n";
  bool ready = copyFile(ctx.probeExe, probe) && copyFile(ctx.appExe, app) && fileExists(p.setup) &&
               copyFile(ctx.plantDll, dll);
  for (const std::wstring& exe : {probe, app, p.setup}) ready = ready && writeBytes(exe + L".manifest", manifest);
  if (!check(ready, "planted manifest: folder prepared", "could not copy the product, the probe or tw_plant.dll"))
    return;

  Proc pr;
  DWORD code = 0;
  if (start(probe, L"--button", p.env, pr)) waitExit(pr, kWaitMs, code);
  if (!check(fileExists(loaded), "planted manifest: the control (no embedded manifest) loads x.dll for a Button",
             "x.dll was not loaded; probe exit code " + std::to_string(code) + ", so the rows below prove nothing"))
    return;
  DeleteFileW(loaded.c_str());

  installFully(p, "planted manifest: installer beside a planted manifest");
  check(!fileExists(loaded), "planted manifest: the installer does not load x.dll", "x.dll.loaded exists");
  DeleteFileW(loaded.c_str());

  Proc sim;
  HWND w = nullptr;
  if (check(startSim(app, p.env, sim, w), "planted manifest: simulator beside a planted manifest opens its window"))
    closeSim(w, sim, code);
  check(!fileExists(loaded), "planted manifest: the simulator does not load x.dll", "x.dll.loaded exists");
}

// Each executable carries the names of the procedures it binds, and none of
// the other's: the installer (without the simulator it carries) no window
// procedure, the simulator no registry one.
void boundNames(const std::string& app, const std::string& setup) {
  std::string own = setup;
  const std::size_t image = own.find(app);
  if (!check(image != std::string::npos, "bound procedures: the installer without the simulator it carries"))
    return;
  own.erase(image, app.size());
  const struct {
    const char* file;
    const std::string* bytes;
    std::vector<const char*> binds, never;
  } rows[] = {
      // (Names the platform layer imports from kernel32 itself, such as
      // MoveFileExW, are in both import tables and prove nothing here.)
      {"Tindlewick.exe", &app, {"CreateWindowExW", "CoCreateInstance", "NotifyWinEvent", "MessageBoxW"},
       {"RegCreateKeyExW", "RegDeleteTreeW", "BCryptHash", "NtAreMappedFilesTheSame"}},
      {"TindlewickSetup.exe", &own, {"RegCreateKeyExW", "BCryptHash", "MessageBoxW"},
       {"CreateWindowExW", "CoCreateInstance", "NotifyWinEvent", "GetMessageW", "CreateFontW"}},
  };
  for (const auto& row : rows) {
    std::string missing, carried;
    // A name is carried NUL-terminated, in the resolver's block of names.
    for (const char* n : row.binds)
      if (row.bytes->find(std::string(n) + '\0') == std::string::npos) missing += std::string(" ") + n;
    for (const char* n : row.never)
      if (row.bytes->find(std::string(n) + '\0') != std::string::npos) carried += std::string(" ") + n;
    check(missing.empty() && carried.empty(), std::string("bound procedures: ") + row.file + " binds only its own",
          (missing.empty() ? "" : "lacks" + missing) + (carried.empty() ? "" : " carries" + carried));
  }
}

}  // namespace

void scenarioBinaries() {
  checkExecutable(ctx.appExe, "Tindlewick.exe");
  checkExecutable(ctx.setupExe, "TindlewickSetup.exe");
  std::string app, setup;
  if (readBytes(ctx.appExe, app) && readBytes(ctx.setupExe, setup) && !app.empty())
    check(setup.find(app) != std::string::npos, "the installer carries the simulator's exact bytes",
          "Tindlewick.exe's bytes were not found inside TindlewickSetup.exe");
  if (!app.empty()) boundNames(app, setup);
  plantedDlls();
  plantedManifest();
}

}  // namespace e2e
