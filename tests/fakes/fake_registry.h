// The registry fake: RegCreateKeyExW, RegSetValueExW, RegCloseKey,
// RegDeleteTreeW, RegOpenKeyExW and RegGetValueW (fake_advapi32.cpp) over an
// in-memory tree of keys, recording every call with its exact arguments.
// Reset by fake::reset().
// Call-log lines (fake::calls):
//   "RegCreateKeyExW root=<h> sub=<utf8> access=<a>"   "RegSetValueExW key=<h> name=<utf8> type=<t> bytes=<n>"
//   "RegCloseKey <h>"   "RegDeleteTreeW root=<h> sub=<utf8>"
//   "RegOpenKeyExW root=<h> sub=<utf8> options=<o> access=<a>"   "RegGetValueW key=<h> sub=<utf8> name=<utf8> flags=<f>"
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace fake {

struct RegValue {
  std::uint32_t type = 0;
  std::string data;  // the bytes passed, exactly byteCount of them
  bool operator==(const RegValue&) const = default;
};

// A key's full name: the root handle in hex, a backslash and the subkey path,
// e.g. "0xffffffff80000001\Software\...\Tindlewick". Values by name.
extern std::map<std::string, std::map<std::u16string, RegValue>> regKeys;
std::string regKeyName(win::Handle root, const std::u16string& subKey);

struct RegCreateCall {
  win::Handle root;
  std::u16string subKey;
  bool subKeyNull;
  std::uint32_t reserved;
  bool classNull;
  std::uint32_t options;
  std::uint32_t access;
  bool securityNull;
  bool resultPtrNull;
  bool dispositionPtrNull;
};
struct RegSetCall {
  win::Handle key;
  std::u16string name;
  bool nameNull;
  std::uint32_t reserved;
  std::uint32_t type;
  std::string data;  // exactly byteCount bytes read from the data pointer
  std::uint32_t byteCount;
};
struct RegDeleteTreeCall {
  win::Handle root;
  std::u16string subKey;
};
extern std::vector<RegCreateCall> regCreates;
extern std::vector<RegSetCall> regSets;
extern std::vector<win::Handle> regCloses;
extern std::vector<RegDeleteTreeCall> regDeleteTrees;

// Handles given out and not yet closed (a close of anything else returns 6,
// ERROR_INVALID_HANDLE).
extern std::map<win::Handle, std::string> regOpenKeys;

// Injected failures: RegCreateKeyExW returns regCreateResult when nonzero;
// regCreateNullHandle makes it succeed with a null handle; a value named in
// regSetFailures is not stored and its set returns the code; RegDeleteTreeW
// returns regDeleteTreeResult when nonzero (a missing key returns 2 anyway).
extern std::int32_t regCreateResult;
extern bool regCreateNullHandle;
extern std::map<std::u16string, std::int32_t> regSetFailures;
extern std::int32_t regDeleteTreeResult;
extern std::int32_t regCloseResult;
// RegOpenKeyExW returns regOpenResult when nonzero (a missing key returns 2
// anyway); RegGetValueW returns the code given for a value named here.
extern std::int32_t regOpenResult;
extern std::map<std::u16string, std::int32_t> regGetFailures;

}  // namespace fake
