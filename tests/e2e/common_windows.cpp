/*
 * Holds what the scenarios have in common: the exact wording expected in the product's boxes and
 * windows, a throwaway profile for each run, and the expected form of the state file. A scenario
 * calls makeProfile() first and hands the Profile to installFully() or listLocal(); ctx.scratch
 * and ctx.setupExe must be set before that. Processes, windows and reporting are left to the
 * harness, so a failed install shows up as one failed check there.
 */
#include "tests/e2e/scenarios_windows.h"

#include <algorithm>

namespace e2e {

Context ctx;

const wchar_t* const kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tindlewick";

const wchar_t* const kInstallQuestion =
    L"Install Tindlewick Testnet for the current Windows user?\n\nTindlewick is a testnet-only "
    L"wallet-flow simulator. It uses local mock balances, accepts only Tindlewick test identities, "
    L"makes no network requests, installs no bundled software, and does not request administrator "
    L"rights.";
const wchar_t* const kInstallSuccess =
    L"Tindlewick Testnet was installed for the current Windows user.\n\nIt is a local wallet-flow "
    L"simulator. It does not store real cryptocurrency, private keys, or seed phrases and it does not "
    L"broadcast blockchain transactions.\n\nIt will open now.";
const wchar_t* const kInstallFailurePrefix = L"Tindlewick could not be installed.\n\n";
const wchar_t* const kUninstallQuestion =
    L"Remove Tindlewick Testnet and its local sandbox state from this Windows user?\n\nThis deletes "
    L"only local test identities, mock balances, and activity.";
const wchar_t* const kUninstallDone = L"Tindlewick Testnet was removed.";
const wchar_t* const kUninstallRunning =
    L"Tindlewick Testnet is still running.\n\nClose it, then choose Retry. Choose Cancel to keep it installed.";
const wchar_t* const kUninstallLeftPrefix = L"Tindlewick Testnet was removed, except for:\n\n";
const wchar_t* const kSetupCaption = L"Tindlewick Setup";
const wchar_t* const kUninstallCaption = L"Uninstall Tindlewick";
const wchar_t* const kSimTitle = L"Tindlewick \u2014 Testnet wallet simulator";
const wchar_t* const kSimBoxCaption = L"Tindlewick Testnet";
const wchar_t* const kDefaultActivity =
    L"Sandbox created \u2014 no real funds or private keys are used.\r\nLocal test balances loaded.";
// The same two lines as kDefaultActivity, but in UTF-8 and one by one instead of joined by \r\n.
// The space after \x94 ends the escape; a hex digit in its place would be read as part of it.
const char* const kDefaultLine1 = "Sandbox created \xE2\x80\x94 no real funds or private keys are used.";
const char* const kDefaultLine2 = "Local test balances loaded.";

// Wipes the root and builds it anew, so a name used a second time starts empty and two profiles in
// use at once need different names. The install folder and the files in it are only named here,
// not created. Without withSetup, p.setup is a path with no file behind it.
Profile makeProfile(const std::wstring& name, const std::wstring& profileDir, bool withSetup) {
  Profile p;
  p.root = joinPath(ctx.scratch, name);
  removeTree(p.root);
  std::wstring base = joinPath(p.root, profileDir);
  p.local = joinPath(base, L"Local");
  p.roaming = joinPath(base, L"Roaming");
  p.downloads = joinPath(p.root, L"Downloads");
  p.temp = joinPath(p.local, L"Temp");
  makeDirs(p.temp);
  makeDirs(p.roaming);
  makeDirs(p.downloads);
  p.setup = joinPath(p.downloads, L"TindlewickSetup.exe");
  if (withSetup) copyFile(ctx.setupExe, p.setup);
  p.installDir = joinPath(p.local, L"Tindlewick");
  p.appFile = joinPath(p.installDir, L"Tindlewick.exe");
  p.uninstaller = joinPath(p.installDir, L"Uninstall.exe");
  p.stateFile = joinPath(p.installDir, L"state.json");
  p.launcher = p.roaming + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Tindlewick.cmd";
  p.env = appEnv(p.local, p.roaming);
  // environmentBlock() drops an inherited variable that is also in env.set, so these replace the
  // driver's own TEMP and TMP. Without them the program would work in the driver's temp folder,
  // outside the profile.
  p.env.set.push_back({L"TEMP", p.temp});
  p.env.set.push_back({L"TMP", p.temp});
  return p;
}

// Each condition performs its step, and the first one to fail names itself in step and skips the
// rest; an empty step at the end means success. The order is fixed by the installer, which shows
// its next box only after the last one is answered. A null exe means the profile's own copy.
bool installFully(const Profile& p, const std::string& what, const std::wstring* exe) {
  Proc setup;
  std::string step;
  Box b;
  HWND sim = nullptr;
  DWORD code = 0;
  if (!start(exe ? *exe : p.setup, L"", p.env, setup)) step = "the installer did not start";
  else if (!waitBox(setup.pid, b) || b.text != kInstallQuestion) step = "no install question";
  else if (!answer(b, IDYES)) step = "the question did not close";
  else if (!waitBox(setup.pid, b) || b.text != kInstallSuccess) step = "no success box: \"" + visible(b.text) + "\"";
  else if (!answer(b, IDOK)) step = "the success box did not close";
  else if (!(sim = waitSim(0))) step = "the simulator did not start";
  else if (!waitExit(setup, kWaitMs, code)) step = "the installer did not end";
  else {
    // The installer started the simulator, so there is no Proc for it yet: the window gives the
    // pid, and adopt() opens a handle to wait on. Closing is enough here; simCode is not judged.
    DWORD pid = 0;
    GetWindowThreadProcessId(sim, &pid);
    Proc sp = adopt(pid);
    DWORD simCode = 0;
    if (!closeSim(sim, sp, simCode)) step = "the simulator did not close";
  }
  return check(step.empty(), what + ": install completes", step);
}

// False means either that nothing started or that no visible window came in time. In the second
// case proc is filled in and the process stays remembered until sweep().
bool startSim(const std::wstring& exe, const Env& env, Proc& proc, HWND& main) {
  main = nullptr;
  if (!start(exe, L"", env, proc)) return false;
  main = waitSim(proc.pid);
  return main != nullptr;
}

bool isIdentity(const std::wstring& s) {
  const std::wstring prefix = L"tdtest_local_";
  // 13 characters of prefix plus 20 lowercase hex digits make 33; capital A to F do not pass.
  if (s.size() != 33 || s.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(s.begin() + 13, s.end(), [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

namespace {
// Goes depth first, with dir as the full path and rel as the path below the start: a folder "a"
// holding "b" gives "a", then "a\b". A folder that cannot be listed adds nothing, just like an
// empty one.
void listInto(const std::wstring& dir, const std::wstring& rel, std::vector<std::wstring>& out) {
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring n = fd.cFileName;
    // Following "." would recurse without end. In a do loop, continue still goes through
    // FindNextFileW, so the search moves on.
    if (n == L"." || n == L"..") continue;
    std::wstring r = rel.empty() ? n : rel + L"\\" + n;
    out.push_back(r);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) listInto(dir + L"\\" + n, r, out);
  } while (FindNextFileW(f, &fd));
  FindClose(f);
}
}  // namespace

std::vector<std::wstring> listTree(const std::wstring& dir) {
  std::vector<std::wstring> out;
  listInto(dir, L"", out);
  // The order of a search depends on the file system; sorted lists can be compared directly.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::wstring> listLocal(const Profile& p) {
  std::vector<std::wstring> out = listTree(p.local);
  // makeProfile() creates Temp itself, so that one entry is no finding. Anything inside it still
  // shows up, as "Temp\name".
  out.erase(std::remove(out.begin(), out.end(), std::wstring(L"Temp")), out.end());
  return out;
}

std::string listText(const std::vector<std::wstring>& entries) {
  std::string s;
  for (const auto& e : entries) s += (s.empty() ? "" : ", ") + utf8(e);
  return s.empty() ? "(nothing)" : s;
}

// Values go in as they are: nothing is escaped, and balances are written without quotes, so
// callers pass text that is already valid JSON. The pair ("A", "5") becomes the line "A": 5,
// indented by four spaces. No newline follows the last brace.
std::string stateJson(const StateText& s) {
  std::string j = "{\n  \"identity\": \"" + s.identity + "\",\n  \"balances\": ";
  if (s.balances.empty()) j += "{}";
  else {
    j += "{\n";
    for (size_t i = 0; i < s.balances.size(); ++i)
      j += "    \"" + s.balances[i].first + "\": " + s.balances[i].second + (i + 1 < s.balances.size() ? ",\n" : "\n");
    j += "  }";
  }
  j += ",\n  \"activity\": ";
  // activityNull wins over any entries in activity; null and an empty list are different texts in
  // the file.
  if (s.activityNull) j += "null";
  else if (s.activity.empty()) j += "[]";
  else {
    j += "[\n";
    for (size_t i = 0; i < s.activity.size(); ++i)
      j += "    \"" + s.activity[i] + "\"" + (i + 1 < s.activity.size() ? ",\n" : "\n");
    j += "  ]";
  }
  j += ",\n  \"updated_at\": \"" + s.updatedAt + "\"\n}";
  return j;
}

// Finds the key only with exactly one space after the colon, as stateJson() writes it. A missing
// key and a missing closing quote both give an empty string.
std::string updatedAtOf(const std::string& file) {
  const std::string key = "\"updated_at\": \"";
  size_t k = file.find(key);
  if (k == std::string::npos) return {};
  size_t b = k + key.size();
  size_t e = file.find('"', b);
  return e == std::string::npos ? std::string() : file.substr(b, e - b);
}

bool isUtcStamp(const std::string& s) {
  // A 'd' stands for any digit, and every other character must match itself. Only the form is
  // checked, so month 99 would pass.
  const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
  if (s.size() != shape.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (shape[i] == 'd' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != shape[i]) return false;
  }
  return true;
}

}  // namespace e2e
