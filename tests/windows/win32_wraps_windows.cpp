// The wrappers behind win32_wraps.h. For each listed procedure:
//   __real___imp_<name>  the import table's slot, which the linker leaves to the system;
//   __wrap___imp_<name>  what every other reference to the slot now reads: our wrapper.
#include "tests/windows/win32_wraps.h"

#include <algorithm>
#include <map>
#include <type_traits>

namespace wraps {

namespace {

bool recording = false;
DWORD owner = 0;  // the thread that records; calls from any other pass straight through
int depth = 0;    // > 0 while the owner's wrapper runs a hook or the system's procedure
std::string base;
std::vector<std::string> record;
std::map<HANDLE, std::string> open;

std::string narrow(const wchar_t* s) {
  if (s == nullptr) return "(null)";
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 1u, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

std::string shorten(std::string path) {
  if (!base.empty()) {
    const std::string prefix = base + "\\";
    for (std::size_t at = path.find(prefix); at != std::string::npos; at = path.find(prefix, at))
      path.erase(at, prefix.size());
  }
  return path;
}

// What a call's arguments add to its record: texts read by the call and
// known handles. (A wchar_t* that is not const is an output buffer, except
// CreateProcessW's command line, which call() adds itself.)
void describe(std::string& out, const wchar_t* text) {
  if (text != nullptr) out += " " + shorten(narrow(text));
}
void describe(std::string& out, HANDLE handle) {
  const auto it = open.find(handle);
  if (it != open.end()) out += " " + it->second.substr(it->second.find(' ') + 1);
}
void describe(std::string& out, FILE_INFO_BY_HANDLE_CLASS level) {
  out += level == FileBasicInfo ? " basic" : level == FileDispositionInfo ? " disposition"
       : level == FileRenameInfo ? " rename" : " class " + std::to_string(level);
}
void describe(std::string& out, LPPROC_THREAD_ATTRIBUTE_LIST list) { describe(out, static_cast<HANDLE>(list)); }
void describe(std::string& out, LPCVOID view) { describe(out, const_cast<HANDLE>(view)); }
template <typename T>
void describe(std::string&, T) {}

enum class Proc {
#define TW_WRAP_ENUM(name, ret, params, args) name,
  TW_WRAPPED_PROCS(TW_WRAP_ENUM)
#undef TW_WRAP_ENUM
};

// Keeps the handle table: what the call opened, what it closed.
template <Proc P, typename R, typename... A>
void track(R result, A... a) {
  const auto args = std::make_tuple(a...);
  if constexpr (P == Proc::CreateFileW) {
    if (result != INVALID_HANDLE_VALUE) open[result] = "file " + shorten(narrow(std::get<0>(args)));
  } else if constexpr (P == Proc::CreateProcessW) {
    const PROCESS_INFORMATION* info = std::get<9>(args);
    if (result && info != nullptr) {
      const std::string app = shorten(narrow(std::get<0>(args)));
      open[info->hProcess] = "process " + app;
      open[info->hThread] = "thread " + app;
    }
  } else if constexpr (P == Proc::CloseHandle) {
    // The product's side is done once it closes: a hook that reports a failed
    // close still closes the handle for real.
    open.erase(std::get<0>(args));
  } else if constexpr (P == Proc::InitializeProcThreadAttributeList) {
    // The first call only asks for the size (no list): nothing to free yet.
    if (result && std::get<0>(args) != nullptr) open[static_cast<HANDLE>(std::get<0>(args))] = "attribute list";
  } else if constexpr (P == Proc::DeleteProcThreadAttributeList) {
    open.erase(static_cast<HANDLE>(std::get<0>(args)));
  } else if constexpr (P == Proc::CreateFileMappingW) {
    // Named by the file it maps: "mapping x.exe".
    const auto it = open.find(std::get<0>(args));
    if (result != nullptr) open[result] = "mapping " + (it == open.end() ? std::string("?") : it->second.substr(5));
  } else if constexpr (P == Proc::MapViewOfFile) {
    const auto it = open.find(std::get<0>(args));
    if (result != nullptr) open[static_cast<HANDLE>(result)] = "view " + (it == open.end() ? std::string("?") : it->second.substr(8));
  } else if constexpr (P == Proc::UnmapViewOfFile) {
    open.erase(const_cast<HANDLE>(std::get<0>(args)));
  } else if constexpr (P == Proc::FindFirstFileExW) {
    if (result != INVALID_HANDLE_VALUE) open[result] = "search " + shorten(narrow(std::get<0>(args)));
  } else if constexpr (P == Proc::FindClose) {
    open.erase(std::get<0>(args));
  }
}

template <Proc P, typename R, typename Real, typename Hook, typename... A>
R call(const char* name, Real realProc, Hook& hook, A... a) {
  // Wine and the runtime start threads of their own in the process now and
  // then; what they call must neither land in a row's record nor race on it.
  if (!recording || depth > 0 || GetCurrentThreadId() != owner) return realProc(a...);
  std::string line = name;
  (describe(line, a), ...);
  if constexpr (P == Proc::CreateProcessW) {
    const wchar_t* commandLine = std::get<1>(std::make_tuple(a...));
    if (commandLine != nullptr) line += " [" + shorten(narrow(commandLine)) + "]";
  }
  record.push_back(line);
  ++depth;
  if constexpr (std::is_void_v<R>) {
    if (hook) hook(a...);
    else realProc(a...);
    --depth;
    track<P>(true, a...);
  } else {
    R result = hook ? hook(a...) : realProc(a...);
    const DWORD error = GetLastError();
    --depth;
    track<P>(result, a...);
    SetLastError(error);  // the table's upkeep must not change what the caller reads
    return result;
  }
}

}  // namespace

#define TW_WRAP_DEFINE(name, ret, params, args)                                                      \
  extern "C" void* __real___imp_##name; /* NOLINT: the linker's name for the import slot */          \
  namespace real {                                                                                   \
  ret WINAPI name params { return reinterpret_cast<ret(WINAPI*) params>(__real___imp_##name) args; } \
  }                                                                                                  \
  namespace hooks {                                                                                  \
  std::function<ret params> name;                                                                    \
  }                                                                                                  \
  namespace {                                                                                        \
  ret WINAPI wrapped_##name params {                                                                 \
    return call<Proc::name, ret>(#name, real::name, hooks::name, TW_WRAP_UNPAREN args);              \
  }                                                                                                  \
  }                                                                                                  \
  extern "C" {                                                                                       \
  void* __wrap___imp_##name = reinterpret_cast<void*>(&wrapped_##name);                              \
  }
#define TW_WRAP_UNPAREN(...) __VA_ARGS__
TW_WRAPPED_PROCS(TW_WRAP_DEFINE)
#undef TW_WRAP_DEFINE

Session::Session(std::string folder) {
  base = std::move(folder);
  record.clear();
  open.clear();
  owner = GetCurrentThreadId();
  recording = true;
}

Session::~Session() {
  recording = false;
#define TW_WRAP_CLEAR(name, ret, params, args) hooks::name = nullptr;
  TW_WRAPPED_PROCS(TW_WRAP_CLEAR)
#undef TW_WRAP_CLEAR
}

std::vector<std::string> Session::calls() const { return record; }

std::vector<std::string> Session::calls(std::initializer_list<const char*> procs) const {
  std::vector<std::string> out;
  for (const auto& line : record) {
    const std::string name = line.substr(0, line.find(' '));
    if (std::any_of(procs.begin(), procs.end(), [&](const char* p) { return name == p; })) out.push_back(line);
  }
  return out;
}

int Session::count(const char* proc) const { return static_cast<int>(calls({proc}).size()); }

std::vector<std::string> Session::openHandles() const {
  std::vector<std::string> out;
  for (const auto& entry : open) out.push_back(entry.second);
  return out;
}

std::string shown(const std::wstring& path) { return shorten(narrow(path.c_str())); }

}  // namespace wraps
