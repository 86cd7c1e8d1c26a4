// The fakes behind the window's screen-reader annotations: ole32's
// CoInitializeEx, CoCreateInstance and CoUninitialize, the oleacc annotation
// service they make (IAccPropServices, its SetHwndProp, SetHwndPropStr,
// ClearHwndProps and Release) and user32's NotifyWinEvent
// (fake_accessibility.cpp). They keep what a screen reader would find: the
// annotations in force and the events raised.
//
// Call-log lines (fake::calls), properties named name, state, live (or
// unknown):
//   "CoInitializeEx <flags> -> <result>"   "CoUninitialize"
//   "CoCreateInstance <AccPropServices or unknown> <IAccPropServices or unknown> ctx=<c> -> <result>"
//   "SetHwndPropStr <h> obj=<o> child=<c> <property>=<text> -> <result>"
//   "SetHwndProp <h> obj=<o> child=<c> <property>=<vt>:<value> -> <result>"
//   "ClearHwndProps <h> obj=<o> child=<c> <property>... -> <result>"
//   "Release -> <references left>"
//   "NotifyWinEvent <event> <h> obj=<o> child=<c>"
// Numbers in hex, but results, the object and child ids and counts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/fakes/fake.h"

namespace fake {

constexpr std::int32_t E_NOTIMPL = static_cast<std::int32_t>(0x80004001u);
constexpr std::int32_t REGDB_E_CLASSNOTREG = static_cast<std::int32_t>(0x80040154u);

// What CoInitializeEx answers (S_OK after reset); a failure starts nothing.
extern std::int32_t comInitResult;
// Starts of COM on the thread not yet ended by CoUninitialize.
extern int comStarts;
// CoCreateInstance of the annotation service fails with
// REGDB_E_CLASSNOTREG, as on a system without it.
extern bool serviceMissing;
// What SetHwndProp and SetHwndPropStr answer: S_OK after reset; E_NOTIMPL
// is Wine 8's answer. Only an S_OK call annotates.
extern std::int32_t serviceAnswer;
// References to the service object held by the program.
extern int serviceRefs;

// The annotations in force, by window and property name: e.g.
// annotations[h]["name"] == "Recipient", ["state"] == "0x100010", ["live"] == "1".
extern std::map<win::Handle, std::map<std::string, std::string>> annotations;
// The annotation of window's property, "" when none.
std::string annotation(win::Handle window, const std::string& property);

struct WinEvent {
  std::uint32_t event;
  win::Handle window;
  std::int32_t objectId;
  std::int32_t childId;
  bool operator==(const WinEvent&) const = default;
};
// Every NotifyWinEvent, in order.
extern std::vector<WinEvent> winEvents;

}  // namespace fake
