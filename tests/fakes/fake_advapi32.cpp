// The advapi32 fakes: RegCreateKeyExW, RegSetValueExW, RegCloseKey,
// RegDeleteTreeW, RegOpenKeyExW and RegGetValueW, over the in-memory registry
// of fake_registry.h, which also lists their call-log lines; SystemFunction036
// (RtlGenRandom), drawing on the pool of fake_bcrypt.cpp, call-log line
// "SystemFunction036 <n>".
#include <cstring>

#include "tests/fakes/fake.h"
#include "tests/fakes/fake_registry.h"

namespace fake {

// Registry calls and one random source are answered from memory. regKeys holds keys and values by
// full name, and regOpenKeys ties each handle given out by create or open to such a name; set, get
// and close find their key through it. Calls are logged before arguments are checked or failures
// injected, so refused calls show up too. Failures to inject are plain globals, which the reset
// handler clears together with the stored keys.
std::map<std::string, std::map<std::u16string, RegValue>> regKeys;
std::vector<RegCreateCall> regCreates;
std::vector<RegSetCall> regSets;
std::vector<win::Handle> regCloses;
std::vector<RegDeleteTreeCall> regDeleteTrees;
std::map<win::Handle, std::string> regOpenKeys;
std::int32_t regCreateResult = 0;
bool regCreateNullHandle = false;
std::map<std::u16string, std::int32_t> regSetFailures;
std::int32_t regDeleteTreeResult = 0;
std::int32_t regCloseResult = 0;
bool rtlGenRandomWorks = true;
std::int32_t regOpenResult = 0;
std::map<std::u16string, std::int32_t> regGetFailures;

namespace {

constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::int32_t ERROR_MORE_DATA = 234;
constexpr std::int32_t ERROR_UNSUPPORTED_TYPE = 1630;
constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Handles run 0x1000, 0x1004, 0x1008 and are not reused before a reset, so a closed handle cannot
// come to mean a key opened later.
win::Handle nextHandle = 0x1000;

std::int32_t fakeRegCreateKeyExW(win::Handle root, const char16_t* subKey, std::uint32_t reserved,
                                 char16_t* className, std::uint32_t options, std::uint32_t access,
                                 void* security, win::Handle* result, std::uint32_t* disposition) {
  // Null and empty subkeys lead to the same key; the record in regCreates keeps the difference.
  const std::u16string sub = subKey ? subKey : u"";
  regCreates.push_back({root, sub, subKey == nullptr, reserved, className == nullptr, options, access,
                        security == nullptr, result == nullptr, disposition == nullptr});
  calls.push_back("RegCreateKeyExW root=" + hex(root) + " sub=" + utf8(sub) + " access=" + hex(access));
  if (regCreateResult != ERROR_SUCCESS) return regCreateResult;
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  // Reports success with a zero handle, and neither makes a key nor opens one.
  if (regCreateNullHandle) {
    *result = 0;
    return ERROR_SUCCESS;
  }
  const std::string name = regKeyName(root, sub);
  // Must be read before the next line, which creates the key; afterwards the disposition would
  // report an existing key every time.
  const bool existed = regKeys.count(name) != 0;
  // Enters a missing key without values and leaves an existing one as it is. Parents are not
  // entered: creating A\B does not make A openable.
  regKeys[name];
  const win::Handle h = nextHandle;
  nextHandle += 4;
  regOpenKeys[h] = name;
  *result = h;
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  return ERROR_SUCCESS;
}

std::int32_t fakeRegSetValueExW(win::Handle key, const char16_t* valueName, std::uint32_t reserved,
                                std::uint32_t type, const std::uint8_t* data, std::uint32_t byteCount) {
  const std::u16string name = valueName ? valueName : u"";
  RegSetCall c{key, name, valueName == nullptr, reserved, type, {}, byteCount};
  // With null data the record stays empty, while byteCount still holds what the caller passed.
  if (data) c.data.assign(reinterpret_cast<const char*>(data), byteCount);
  regSets.push_back(c);
  calls.push_back("RegSetValueExW key=" + hex(key) + " name=" + utf8(name) + " type=" + std::to_string(type) +
                  " bytes=" + std::to_string(byteCount));
  auto open = regOpenKeys.find(key);
  if (open == regOpenKeys.end()) return ERROR_INVALID_HANDLE;
  // Failures are chosen by value name, so one value can fail while others under the same key are
  // stored.
  auto failure = regSetFailures.find(name);
  if (failure != regSetFailures.end()) return failure->second;
  regKeys[open->second][name] = RegValue{type, c.data};
  return ERROR_SUCCESS;
}

std::int32_t fakeRegCloseKey(win::Handle key) {
  regCloses.push_back(key);
  calls.push_back("RegCloseKey " + hex(key));
  // The handle is dropped before regCloseResult is returned, so it is gone even when a failure is
  // injected, and closing it again gives ERROR_INVALID_HANDLE.
  if (regOpenKeys.erase(key) == 0) return ERROR_INVALID_HANDLE;
  return regCloseResult;
}

std::int32_t fakeRegDeleteTreeW(win::Handle root, const char16_t* subKey) {
  const std::u16string sub = subKey ? subKey : u"";
  regDeleteTrees.push_back({root, sub});
  calls.push_back("RegDeleteTreeW root=" + hex(root) + " sub=" + utf8(sub));
  if (regDeleteTreeResult != ERROR_SUCCESS) return regDeleteTreeResult;
  const std::string name = regKeyName(root, sub);
  if (regKeys.count(name) == 0) return ERROR_FILE_NOT_FOUND;
  // The closing backslash keeps siblings out of the prefix match: deleting A\App takes A\App\Sub
  // along but leaves A\App2.
  const std::string below = name + "\\";
  // No step in the loop header, because erase already returns the next entry.
  for (auto it = regKeys.begin(); it != regKeys.end();) {
    if (it->first == name || it->first.compare(0, below.size(), below) == 0)
      it = regKeys.erase(it);
    else
      ++it;
  }
  return ERROR_SUCCESS;
}

// Answers 1 or 0, not an error code; on failure the buffer is left untouched.
std::uint8_t fakeSystemFunction036(void* buffer, std::uint32_t length) {
  calls.push_back("SystemFunction036 " + std::to_string(length));
  if (!rtlGenRandomWorks) return 0;
  fillRandom(static_cast<std::uint8_t*>(buffer), length);
  return 1;
}

std::int32_t fakeRegOpenKeyExW(win::Handle root, const char16_t* subKey, std::uint32_t options,
                              std::uint32_t access, win::Handle* result) {
  const std::u16string sub = subKey ? subKey : u"";
  calls.push_back("RegOpenKeyExW root=" + hex(root) + " sub=" + utf8(sub) + " options=" + hex(options) +
                  " access=" + hex(access));
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  if (regOpenResult != ERROR_SUCCESS) return regOpenResult;
  const std::string name = regKeyName(root, sub);
  // Unlike create, opening never adds a key.
  if (regKeys.count(name) == 0) return ERROR_FILE_NOT_FOUND;
  const win::Handle h = nextHandle;
  nextHandle += 4;
  regOpenKeys[h] = name;
  *result = h;
  return ERROR_SUCCESS;
}

// As the system does it: with RRF_RT_REG_SZ only a REG_SZ value is read, and
// a text stored without its NUL gets one, which counts in the size.
std::int32_t fakeRegGetValueW(win::Handle key, const char16_t* subKey, const char16_t* valueName,
                              std::uint32_t flags, std::uint32_t* type, void* data, std::uint32_t* byteCount) {
  const std::u16string name = valueName ? valueName : u"";
  calls.push_back("RegGetValueW key=" + hex(key) + " sub=" + utf8(subKey ? subKey : u"") + " name=" + utf8(name) +
                  " flags=" + hex(flags));
  if (data != nullptr && byteCount == nullptr) return ERROR_INVALID_PARAMETER;
  // The key: an open one, or a root, with the subkey below it when given.
  auto open = regOpenKeys.find(key);
  // This root works without having been opened, and is the only one accepted here. For it, open
  // may be end(), so open->second is read only in the other case below.
  const bool root = key == win::HKEY_CURRENT_USER;
  if (open == regOpenKeys.end() && !root) return ERROR_INVALID_HANDLE;
  const std::u16string sub = subKey ? subKey : u"";
  // Stored names come from regKeyName, so a subkey is joined to an open key's name with the same
  // backslash; an empty one means the open key itself.
  const std::string keyName = root ? regKeyName(key, sub) : open->second + (sub.empty() ? "" : "\\" + utf8(sub));
  auto failure = regGetFailures.find(name);
  // Comes before the key and value lookups, so a failure can be injected for a value that does not
  // exist.
  if (failure != regGetFailures.end()) return failure->second;
  auto found = regKeys.find(keyName);
  if (found == regKeys.end()) return ERROR_FILE_NOT_FOUND;
  const auto& values = found->second;
  auto it = values.find(name);
  if (it == values.end()) return ERROR_FILE_NOT_FOUND;
  // The type is checked only when flags is exactly RRF_RT_REG_SZ; with other flags a value of any
  // type is returned.
  if (flags == win::RRF_RT_REG_SZ && it->second.type != win::REG_SZ) return ERROR_UNSUPPORTED_TYPE;
  // Works on a copy, so the stored value keeps its odd length or missing NUL. Three bytes are
  // padded to four, then get a two-byte NUL unless they already end in one, making six; an empty
  // value becomes two bytes.
  std::string bytes = it->second.data;
  if (bytes.size() % 2 != 0) bytes += '\0';
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, std::string(2, '\0')) != 0) bytes += std::string(2, '\0');
  if (type != nullptr) *type = it->second.type;
  if (byteCount == nullptr) return ERROR_SUCCESS;
  // Saved before the size is overwritten, since the needed size is reported even when the buffer
  // is null or too small. "Hi" stored without its NUL is 4 bytes but reported as 6, so room for 4
  // gives ERROR_MORE_DATA and copies nothing.
  const std::uint32_t room = *byteCount;
  *byteCount = static_cast<std::uint32_t>(bytes.size());
  if (data == nullptr) return ERROR_SUCCESS;
  if (room < bytes.size()) return ERROR_MORE_DATA;
  std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

struct Init {
  Init() {
    namespace api = win::api;
    setProc(api::RegCreateKeyExW, &fakeRegCreateKeyExW);
    setProc(api::RegSetValueExW, &fakeRegSetValueExW);
    setProc(api::RegCloseKey, &fakeRegCloseKey);
    setProc(api::RegDeleteTreeW, &fakeRegDeleteTreeW);
    setProc(api::SystemFunction036, &fakeSystemFunction036);
    setProc(api::RegOpenKeyExW, &fakeRegOpenKeyExW);
    setProc(api::RegGetValueW, &fakeRegGetValueW);
    onReset([] {
      rtlGenRandomWorks = true;
      regKeys.clear();
      regCreates.clear();
      regSets.clear();
      regCloses.clear();
      regDeleteTrees.clear();
      regOpenKeys.clear();
      regCreateResult = 0;
      regCreateNullHandle = false;
      regSetFailures.clear();
      regDeleteTreeResult = 0;
      regCloseResult = 0;
      regOpenResult = 0;
      regGetFailures.clear();
      // regOpenKeys is emptied in the same handler, so starting over cannot give one handle to two
      // open keys.
      nextHandle = 0x1000;
    });
  }
} init;

}  // namespace

// The backslash is added even for an empty subkey: root 0x10 gives "0x10\", and with A\B it gives
// "0x10\A\B".
std::string regKeyName(win::Handle root, const std::u16string& subKey) {
  return hex(root) + "\\" + utf8(subKey);
}

}  // namespace fake
