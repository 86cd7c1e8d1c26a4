// The promises of platform/platform.h for getEnv, exePath, startProcess and
// toOemCodePage, held by the real system_windows.cpp: values and paths of
// every length around the buffer sizes (the system cutting them short as it
// does), what a started process gets (command line, standard handles, current
// directory, and none of our other inheritable handles), as tw_child_probe.exe
// reports it, and the OEM conversion with Wine's own code page tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/unit/hex_dump.h"
#include "platform/bound_procs.h"
#include "tests/windows/probe_windows.h"
#include "tests/windows/scratch_windows.h"

namespace {

using scratch::message;
using scratch::wide;
using Calls = std::vector<std::string>;
namespace hooks = wraps::hooks;
namespace real = wraps::real;

std::string utf8(const std::u16string& u) { return text::toUtf8(u); }

// ---- getEnv ----------------------------------------------------------------------

// A value of `units` UTF-16 units: letters, with "é" (two UTF-8 bytes, one
// unit) in `mixed` values, and there a surrogate pair across unit 256, where
// the first buffer ends, and another at the very end.
std::u16string envValue(std::size_t units, bool mixed) {
  std::u16string v(units, u'a');
  for (std::size_t i = 0; i < units; ++i) v[i] = mixed && i % 3 == 2 ? u'\u00e9' : static_cast<char16_t>(u'a' + i % 26);
  if (mixed && units >= 258) {
    v[255] = 0xD83D;
    v[256] = 0xDE00;
  }
  if (mixed && units >= 260) {
    v[units - 2] = 0xD83D;
    v[units - 1] = 0xDE01;
  }
  return v;
}

void setEnv(const char16_t* name, const std::u16string* value) {
  SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(name),
                          value ? reinterpret_cast<const wchar_t*>(value->c_str()) : nullptr);
}

TEST(GetEnvPromise, ValuesOfEveryLengthAroundTheBufferSizes) {
  for (const std::size_t units :
       {1u, 2u, 254u, 255u, 256u, 257u, 258u, 259u, 511u, 512u, 513u, 1023u, 1024u, 1025u, 4096u, 32766u}) {
    for (const bool mixed : {false, true}) {
      SCOPED_TRACE(std::to_string(units) + (mixed ? " units, mixed" : " units, ASCII"));
      const std::u16string value = envValue(units, mixed);
      setEnv(u"TW_ENV_LENGTH", &value);
      std::string got;
      EXPECT_TRUE(plat::getEnv("TW_ENV_LENGTH", got));
      EXPECT_TRUE(got == utf8(value)) << "got " << got.size() << " bytes, want " << utf8(value).size();
    }
  }
  setEnv(u"TW_ENV_LENGTH", nullptr);
}

TEST(GetEnvPromise, UnsetAndEmptyAreTwoThings) {
  const std::u16string empty;
  setEnv(u"TW_ENV_EMPTY", &empty);
  setEnv(u"TW_ENV_UNSET", nullptr);
  std::string value = "stale";
  EXPECT_FALSE(plat::getEnv("TW_ENV_UNSET", value));
  // The system leaves the last error alone when it finds an empty value: the
  // not-found left by the call above must not make it read as unset.
  SetLastError(ERROR_ENVVAR_NOT_FOUND);
  EXPECT_TRUE(plat::getEnv("TW_ENV_EMPTY", value));
  EXPECT_EQ(value, "");
  setEnv(u"TW_ENV_EMPTY", nullptr);
}

TEST(GetEnvPromise, ValueThatGrowsBetweenTheTwoCalls) {
  const std::u16string first = envValue(300, true);
  const std::u16string longer = envValue(700, true);
  setEnv(u"TW_ENV_GROWS", &first);
  wraps::Session s;
  hooks::GetEnvironmentVariableW = [&, calls = 0](LPCWSTR name, LPWSTR buffer, DWORD size) mutable {
    const DWORD n = real::GetEnvironmentVariableW(name, buffer, size);
    if (++calls == 1) setEnv(u"TW_ENV_GROWS", &longer);  // another thread sets it meanwhile
    return n;
  };
  std::string got;
  EXPECT_TRUE(plat::getEnv("TW_ENV_GROWS", got));
  EXPECT_TRUE(got == utf8(longer)) << "got " << got.size() << " bytes, want " << utf8(longer).size();
  EXPECT_EQ(s.count("GetEnvironmentVariableW"), 3);
  setEnv(u"TW_ENV_GROWS", nullptr);
}

// ---- exePath ---------------------------------------------------------------------

// A path of exactly `units` UTF-16 units, with a non-ASCII letter in it.
std::wstring pathOfLength(std::size_t units) {
  std::wstring p = L"C:\\Users\\J\u00f6rg\\";
  while (p.size() < units) p += (p.size() % 40 == 39) ? L'\\' : static_cast<wchar_t>(L'a' + p.size() % 26);
  p.resize(units);
  p.back() = L'e';
  return p;
}

TEST(ExePathPromise, PathsCutShortAtExactlyTheBufferSize) {
  // Windows 7 and later cut to size - 1 units and a NUL; XP and Wine fill
  // all size units with no NUL. Both return size.
  for (const bool nulTerminated : {true, false}) {
    for (const std::size_t units : {20u, 258u, 259u, 260u, 261u, 262u, 519u, 520u, 521u, 1039u, 1040u, 1041u, 32767u}) {
      SCOPED_TRACE(std::to_string(units) + (nulTerminated ? " units, cut with a NUL" : " units, cut without a NUL"));
      const std::wstring path = pathOfLength(units);
      wraps::Session s;
      hooks::GetModuleFileNameW = [&](HMODULE module, LPWSTR buffer, DWORD size) {
        if (module != nullptr) return real::GetModuleFileNameW(module, buffer, size);
        if (path.size() < size) {
          std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
          return static_cast<DWORD>(path.size());
        }
        const DWORD kept = nulTerminated ? size - 1 : size;
        std::memcpy(buffer, path.data(), kept * sizeof(wchar_t));
        if (nulTerminated) buffer[kept] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
      };
      std::string got;
      EXPECT_EQ(plat::exePath(got).text, "");
      EXPECT_EQ(got, scratch::narrow(path));
    }
  }
}

TEST(ExePathPromise, FailureReported) {
  wraps::Session s;
  hooks::GetModuleFileNameW = wraps::fail(DWORD{0}, ERROR_NOT_ENOUGH_MEMORY);
  std::string got;
  EXPECT_EQ(plat::exePath(got).text, "GetModuleFileNameW: " + message(ERROR_NOT_ENOUGH_MEMORY));
}

// ---- the child probe -------------------------------------------------------------

// A program cannot be started from a path of MAX_PATH units or more (Windows
// and Wine alike), so the real system never cuts an executable's own path
// here: the longest real ones, filling the first buffer to its last unit.
TEST(ExePathPromise, RealPathsUpToTheLongestAProgramStartsFrom) {
  const std::string folder = scratch::folder("exe-long");
  for (const std::size_t units : {258u, 259u}) {
    SCOPED_TRACE(std::to_string(units) + " units");
    std::wstring rest = L"\\n" + std::to_wstring(units) + L"-";
    const std::size_t want = units - wide(folder).size() - std::wstring(L"\\probe.exe").size();
    while (rest.size() < want) rest += rest.size() % 100 == 99 ? L'\\' : L'd';
    const std::string path = folder + scratch::narrow(rest) + "\\probe.exe";
    ASSERT_EQ(wide(path).size(), units);
    probe::place(path);
    const std::string report = paths::join({folder, "report-" + std::to_string(units) + ".txt"});
    probe::setEnv(L"TW_PROBE_REPORT", report);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + wide(path) + L"\"";
    ASSERT_TRUE(real::CreateProcessW(wide(path).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &process));
    real::CloseHandle(process.hThread);
    real::CloseHandle(process.hProcess);
    EXPECT_EQ(probe::awaitReport(report)["exe_path"], path);
  }
  probe::setEnv(L"TW_PROBE_REPORT", "");
}

// ---- startProcess ----------------------------------------------------------------

// What startProcess handed to the system for the start. Wine gives a child
// the standard handles it was told of even when inheriting is off; Windows
// gives it none. The probe cannot show that here, so the rows also look at
// the call itself.
struct Handed {
  std::vector<HANDLE> listed;    // the handle list's entries
  bool listedInheritable = false;  // each of them, when CreateProcessW was called
  BOOL inherit = FALSE;
  DWORD flags = 0;
  DWORD startupSize = 0;
  bool listGiven = false;
  HANDLE in = nullptr, out = nullptr, err = nullptr;
};

struct Started {
  std::string error;
  Calls calls;
  Calls leftOpen;
  Handed handed;
  std::map<std::string, std::string> report;
};

// Hooks that note what is handed over and pass every call on.
void noteWhatIsHanded(Handed& h) {
  hooks::UpdateProcThreadAttribute = [&h](LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, DWORD_PTR attribute,
                                          PVOID value, SIZE_T size, PVOID previous, PSIZE_T returned) {
    if (attribute == PROC_THREAD_ATTRIBUTE_HANDLE_LIST) {
      const auto* handles = static_cast<const HANDLE*>(value);
      h.listed.assign(handles, handles + size / sizeof(HANDLE));
    }
    return real::UpdateProcThreadAttribute(list, flags, attribute, value, size, previous, returned);
  };
  hooks::CreateProcessW = [&h](LPCWSTR app, LPWSTR line, LPSECURITY_ATTRIBUTES ps, LPSECURITY_ATTRIBUTES ts,
                               BOOL inherit, DWORD flags, LPVOID env, LPCWSTR dir, LPSTARTUPINFOW startup,
                               LPPROCESS_INFORMATION info) {
    h.inherit = inherit;
    h.flags = flags;
    h.startupSize = startup->cb;
    h.listGiven = (flags & EXTENDED_STARTUPINFO_PRESENT) != 0 &&
                  reinterpret_cast<const STARTUPINFOEXW*>(startup)->lpAttributeList != nullptr;
    if (startup->dwFlags & STARTF_USESTDHANDLES) {
      h.in = startup->hStdInput;
      h.out = startup->hStdOutput;
      h.err = startup->hStdError;
    }
    h.listedInheritable = !h.listed.empty();
    for (HANDLE listed : h.listed) {
      DWORD handleFlags = 0;
      if (!GetHandleInformation(listed, &handleFlags) || !(handleFlags & HANDLE_FLAG_INHERIT))
        h.listedInheritable = false;
    }
    return real::CreateProcessW(app, line, ps, ts, inherit, flags, env, dir, startup, info);
  };
}

// An inheritable handle of the starting process, as a pipe a script gave it
// would be: a file of a size nothing else here has, so the probe can tell it.
constexpr std::size_t kMarkerSize = 12345;
const std::string kMarkerSeen = "file of 12345 bytes";

struct Marker {
  HANDLE handle = INVALID_HANDLE_VALUE;
  Marker() {
    const std::string path = paths::join({scratch::dir(), "inheritable-marker.bin"});
    scratch::put(path, scratch::pattern(kMarkerSize));
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    handle = real::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               &inherit, OPEN_EXISTING, 0, nullptr);
  }
  ~Marker() { real::CloseHandle(handle); }
  Marker(const Marker&) = delete;
  Marker& operator=(const Marker&) = delete;
  std::string value() const { return std::to_string(reinterpret_cast<std::uintptr_t>(handle)); }
};

std::string currentDirectory() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  return scratch::narrow(std::wstring(buffer, n <= MAX_PATH ? n : 0));
}

// Starts the probe at `path` in `folder` through plat::startProcess, with
// `marker` held inheritable meanwhile; lets the probe go on only after
// startProcess has returned.
Started startProbe(const std::string& path, const std::string& folder, const Marker& marker, int id) {
  Started out;
  const std::string report = paths::join({scratch::dir(), "start-report-" + std::to_string(id) + ".txt"});
  const std::wstring event = L"Local\\tw-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(id);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
  scratch::remove(report);
  probe::setEnv(L"TW_PROBE_REPORT", report);
  probe::setEnv(L"TW_PROBE_RELEASE", scratch::narrow(event));
  probe::setEnv(L"TW_PROBE_HANDLE", marker.value());
  {
    wraps::Session s(scratch::dir());
    noteWhatIsHanded(out.handed);
    out.error = plat::startProcess(path, folder).text;
    out.calls = s.calls();
    out.leftOpen = s.openHandles();
  }
  SetEvent(release);
  if (out.error.empty()) out.report = probe::awaitReport(report);
  real::CloseHandle(release);
  for (const wchar_t* name : {L"TW_PROBE_REPORT", L"TW_PROBE_RELEASE", L"TW_PROBE_HANDLE"}) probe::setEnv(name, "");
  return out;
}

// The probe itself, started as a plain CreateProcessW with inheritance on and
// no list or folder: it does see the marker and our current directory. So
// when a row below reports neither, startProcess kept them from the child.
TEST(StartProcessPromise, ProbeSeesWhatAPlainStartHandsOver) {
  const Marker marker;
  ASSERT_NE(marker.handle, INVALID_HANDLE_VALUE);
  const std::string path = paths::join({scratch::dir(), "plain-start", "probe.exe"});
  probe::place(path);
  const std::string report = paths::join({scratch::dir(), "plain-start", "report.txt"});
  probe::setEnv(L"TW_PROBE_REPORT", report);
  probe::setEnv(L"TW_PROBE_HANDLE", marker.value());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = wide(path);
  const BOOL started = real::CreateProcessW(wide(path).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                            nullptr, &startup, &process);
  probe::setEnv(L"TW_PROBE_REPORT", "");
  probe::setEnv(L"TW_PROBE_HANDLE", "");
  ASSERT_TRUE(started);
  real::CloseHandle(process.hThread);
  real::CloseHandle(process.hProcess);
  auto fields = probe::awaitReport(report);
  EXPECT_EQ(fields["handle"], kMarkerSeen);
  EXPECT_EQ(fields["current_directory"], currentDirectory());
}

TEST(StartProcessPromise, TheChildGetsItsPathItsFolderAndOnlyTheNullDevice) {
  const Marker marker;
  ASSERT_NE(marker.handle, INVALID_HANDLE_VALUE);
  const std::string elsewhere = scratch::folder("start in J\xc3\xb6rg");
  struct Row {
    std::string where;    // below the scratch folder
    bool quoted;
    std::string startIn;  // "": the program's own folder
  };
  const Row rows[] = {
      {"plain\\probe.exe", false, ""},
      {"with space\\tw probe.exe", true, elsewhere},
      {"J\xc3\xb6rg & 50%\\probe.exe", true, ""},
      {"J\xc3\xb6rg&50%\\probe.exe", false, elsewhere},
  };
  int id = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    const std::string path = paths::join({scratch::dir(), row.where});
    const std::string folder = row.startIn.empty() ? paths::parent(path) : row.startIn;
    ASSERT_NE(folder, currentDirectory());
    probe::place(path);
    const Started started = startProbe(path, folder, marker, ++id);
    EXPECT_EQ(started.error, "");
    EXPECT_EQ(started.report.at("command_line"), row.quoted ? "\"" + path + "\"" : path) << "";
    EXPECT_EQ(started.report.at("exe_path"), path);
    EXPECT_EQ(started.report.at("current_directory"), folder);
    for (const char* handle : {"stdin", "stdout", "stderr"}) EXPECT_EQ(started.report.at(handle), "null device") << handle;
    EXPECT_NE(started.report.at("handle"), kMarkerSeen) << "an inheritable handle of ours reached the child";
    // Inheriting on, limited by the list to the one handle given as all three
    // standard handles, and that handle inheritable: else Windows refuses the
    // start or gives the child no standard handles.
    const Handed& h = started.handed;
    EXPECT_TRUE(h.inherit);
    EXPECT_TRUE(h.listGiven);
    EXPECT_EQ(h.startupSize, sizeof(STARTUPINFOEXW));
    ASSERT_EQ(h.listed.size(), 1u);
    EXPECT_TRUE(h.listedInheritable);
    EXPECT_EQ(h.in, h.listed[0]);
    EXPECT_EQ(h.out, h.listed[0]);
    EXPECT_EQ(h.err, h.listed[0]);
    // No wait: the child was held until startProcess had returned.
    EXPECT_EQ(started.report.at("released"), "1");
    for (const std::string& call : started.calls) EXPECT_EQ(call.rfind("WaitFor", 0), std::string::npos) << call;
    // The attribute list outlives the start and is deleted after it.
    Calls steps;
    for (const std::string& call : started.calls) steps.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(steps, (Calls{"CreateFileW", "InitializeProcThreadAttributeList", "InitializeProcThreadAttributeList",
                            "UpdateProcThreadAttribute", "CreateProcessW", "DeleteProcThreadAttributeList",
                            "CloseHandle", "CloseHandle", "CloseHandle"}));
    EXPECT_EQ(started.leftOpen, Calls{});
  }
}

TEST(StartProcessPromise, FailuresReportedWithNothingLeftOpen) {
  const std::string tab = paths::join({scratch::dir(), "a\tb", "probe.exe"});
  const std::string missing = paths::join({scratch::dir(), "missing.exe"});
  std::wstring commandLine;
  struct Row {
    const char* name;
    std::string path;
    std::function<void()> arrange;
    std::string error;
    int creates;  // CreateProcessW calls expected
  };
  const Row rows[] = {
      {"a tab in the path: quoted", tab,
       [&] {
         hooks::CreateProcessW = [&](LPCWSTR, LPWSTR line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                     LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) {
           commandLine = line;
           SetLastError(ERROR_INVALID_NAME);
           return FALSE;
         };
       },
       "fork/exec " + tab + ": " + message(ERROR_INVALID_NAME), 1},
      {"no such file", missing, nullptr, "fork/exec " + missing + ": " + message(ERROR_FILE_NOT_FOUND), 1},
      {"start refused", missing, [] { hooks::CreateProcessW = wraps::fail(FALSE, ERROR_ACCESS_DENIED); },
       "fork/exec " + missing + ": " + message(ERROR_ACCESS_DENIED), 1},
      {"size of the attribute list unknown", missing,
       [] { hooks::InitializeProcThreadAttributeList = wraps::fail(FALSE, ERROR_NOT_ENOUGH_MEMORY); },
       "fork/exec " + missing + ": " + message(ERROR_NOT_ENOUGH_MEMORY), 0},
      {"attribute list not initialised", missing,
       [] {
         hooks::InitializeProcThreadAttributeList = [](LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count, DWORD flags,
                                                       PSIZE_T size) {
           if (list == nullptr) return real::InitializeProcThreadAttributeList(list, count, flags, size);
           SetLastError(ERROR_INVALID_PARAMETER);
           return FALSE;
         };
       },
       "fork/exec " + missing + ": " + message(ERROR_INVALID_PARAMETER), 0},
      {"handle list refused", missing, [] { hooks::UpdateProcThreadAttribute = wraps::fail(FALSE, ERROR_NOT_SUPPORTED); },
       "fork/exec " + missing + ": " + message(ERROR_NOT_SUPPORTED), 0},
      {"null device refused", missing,
       [] {
         hooks::CreateFileW = [](LPCWSTR p, DWORD a, DWORD sh, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f, HANDLE t) {
           const std::size_t n = wcslen(p);
           if (n >= 3 && _wcsicmp(p + n - 3, L"NUL") == 0) {
             SetLastError(ERROR_ACCESS_DENIED);
             return INVALID_HANDLE_VALUE;
           }
           return real::CreateFileW(p, a, sh, sa, d, f, t);
         };
       },
       "fork/exec " + missing + ": " + message(ERROR_ACCESS_DENIED), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wraps::Session s(scratch::dir());
    if (row.arrange) row.arrange();
    EXPECT_EQ(plat::startProcess(row.path, paths::parent(row.path)).text, row.error);
    EXPECT_EQ(s.count("CreateProcessW"), row.creates);
    EXPECT_EQ(s.openHandles(), Calls{});
  }
  EXPECT_EQ(commandLine, L"\"" + wide(tab) + L"\"");
}

// ---- toOemCodePage ---------------------------------------------------------------

// Code page 437, the OEM page of a US-English system and Wine's. Some letters
// have no place in it, only a best-fit look-alike that a plain conversion
// would use without a word: a launcher would then start "Lukasz" for
// "Łukasz". The row's look-alike is shown to be there, so the refusal is the
// product's doing, not the table's.
TEST(OemCodePagePromise, OnlyExactMappingsNeverBestFitLookAlikes) {
  ASSERT_EQ(GetOEMCP(), 437u) << "the rows are bytes of code page 437";
  struct Row {
    const char* utf8;
    const char* oem;        // nullptr: no exact mapping
    const char* lookAlike;  // what a conversion that allows best fit gives instead
  };
  const Row rows[] = {
      {"", "", nullptr},
      {"C:\\Users\\100% & Hi!\\T.exe", "C:\\Users\\100% & Hi!\\T.exe", nullptr},
      {"Jos\xC3\xA9 N\xC3\xBA\xC3\xB1" "ez M\xC3\xBCller", "Jos\x82 N\xA3\xA4" "ez M\x81ller", nullptr},  // é ú ñ ü
      {"C:\\Users\\\xC5\x81ukasz", nullptr, "C:\\Users\\Lukasz"},  // Ł
      {"C:\\Users\\Nyelv\xC5\x91r", nullptr, "C:\\Users\\Nyelvor"},  // ő
      {"C:\\Users\\\xD0\x96", nullptr, nullptr},  // Ж: not even a look-alike
      {"C:\\Users\\\xF0\x9D\x92\xB3", nullptr, nullptr},  // outside the BMP
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(hex8(row.utf8));
    std::string out;
    const bool exact = plat::toOemCodePage(row.utf8, out);
    EXPECT_EQ(exact, row.oem != nullptr) << "got " << hex8(out);
    if (row.oem != nullptr) EXPECT_EQ(out, row.oem) << "got " << hex8(out);
    if (row.lookAlike != nullptr) {
      const std::u16string units = text::toUtf16(row.utf8);
      std::string plain(units.size() * 2, '\0');
      BOOL usedDefault = TRUE;
      const int n = WideCharToMultiByte(437, 0, reinterpret_cast<const wchar_t*>(units.data()),
                                        static_cast<int>(units.size()), plain.data(),
                                        static_cast<int>(plain.size()), nullptr, &usedDefault);
      plain.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      EXPECT_FALSE(usedDefault);
      EXPECT_EQ(plain, row.lookAlike) << "best fit gives " << hex8(plain);
    }
  }
}

// The system's SHA-256, asked for as the installer asks for it (BCryptHash,
// bound by name, with the SHA-256 pseudo-handle and no key), on the standard
// vectors: one block, none, two blocks, and a million bytes.
TEST(SystemHash, Sha256OnTheStandardVectors) {
  struct Row {
    const char* name;
    std::string input;
    const char* digest;
  };
  const Row rows[] = {
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::uint8_t out[32] = {};
    EXPECT_EQ(win::api::BCryptHash(0x41, nullptr, 0, reinterpret_cast<const std::uint8_t*>(row.input.data()),
                                   static_cast<std::uint32_t>(row.input.size()), out, sizeof out),
              0);
    std::string hex;
    for (const std::uint8_t b : out) {
      const char digits[] = "0123456789abcdef";
      hex += digits[b >> 4];
      hex += digits[b & 15];
    }
    EXPECT_EQ(hex, row.digest);
  }
}

}  // namespace
