// ole32, the oleacc annotation service and user32's NotifyWinEvent, as
// fake_accessibility.h describes them.
#include "tests/fakes/fake_accessibility.h"

namespace fake {

std::int32_t comInitResult = win::S_OK;
int comStarts = 0;
bool serviceMissing = false;
std::int32_t serviceAnswer = win::S_OK;
int serviceRefs = 0;
std::map<win::Handle, std::map<std::string, std::string>> annotations;
std::vector<WinEvent> winEvents;

// Uses find, not operator[], so asking about an unknown window or property adds no empty entry to
// annotations.
std::string annotation(win::Handle window, const std::string& property) {
  const auto w = annotations.find(window);
  if (w == annotations.end()) return "";
  const auto p = w->second.find(property);
  return p == w->second.end() ? "" : p->second;
}

namespace {

// Ids other than these three share the name "unknown", and so share one entry in a window's map.
std::string propertyName(const win::GUID& id) {
  if (id == win::PROPID_ACC_NAME) return "name";
  if (id == win::PROPID_ACC_STATE) return "state";
  if (id == win::LiveSetting_Property_GUID) return "live";
  return "unknown";
}

// The ids arrive unsigned but are logged as signed: 0xFFFFFFFC reads obj=-4.
std::string target(win::Handle window, std::uint32_t objectId, std::uint32_t childId) {
  return hex(window) + " obj=" + dec(static_cast<std::int32_t>(objectId)) +
         " child=" + dec(static_cast<std::int32_t>(childId));
}

// The call is logged before the type is checked, so a value with another vt appears in the log but
// leaves annotations alone. The log has values in hex, while the map keeps live in decimal: 16 is
// stored as "16" for live and "0x10" for state.
std::int32_t fakeSetHwndProp(win::IAccPropServices*, win::Handle window, std::uint32_t objectId,
                             std::uint32_t childId, win::GUID property, win::VARIANT value) {
  const std::string name = propertyName(property);
  calls.push_back("SetHwndProp " + target(window, objectId, childId) + " " + name + "=" +
                  dec(value.vt) + ":" + hex(static_cast<std::uint32_t>(value.lVal)) + " -> " +
                  dec(serviceAnswer));
  // The service takes an integer only as VT_I4, for the client object itself.
  if (serviceAnswer == win::S_OK && value.vt == win::VT_I4)
    annotations[window][name] = name == "live" ? dec(value.lVal) : hex(static_cast<std::uint32_t>(value.lVal));
  return serviceAnswer;
}

std::int32_t fakeSetHwndPropStr(win::IAccPropServices*, win::Handle window, std::uint32_t objectId,
                                std::uint32_t childId, win::GUID property, const char16_t* text) {
  const std::string name = propertyName(property);
  // A null text becomes "NULL" in the log and the map, which keeps it apart from an empty one.
  const std::string value = text != nullptr ? utf8(text) : "NULL";
  calls.push_back("SetHwndPropStr " + target(window, objectId, childId) + " " + name + "=" + value +
                  " -> " + dec(serviceAnswer));
  if (serviceAnswer == win::S_OK) annotations[window][name] = value;
  return serviceAnswer;
}

// Does not consult serviceAnswer, so clearing works even while the set calls are told to fail.
std::int32_t fakeClearHwndProps(win::IAccPropServices*, win::Handle window, std::uint32_t objectId,
                                std::uint32_t childId, const win::GUID* properties,
                                std::int32_t count) {
  std::string line = "ClearHwndProps " + target(window, objectId, childId);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = propertyName(properties[i]);
    line += " " + name;
    const auto w = annotations.find(window);
    if (w != annotations.end()) w->second.erase(name);
  }
  // Clearing what was never set succeeds too.
  calls.push_back(line + " -> 0");
  return win::S_OK;
}

// The object is static, so nothing is freed at zero; one release too many logs -1.
std::uint32_t fakeRelease(win::IAccPropServices*) {
  --serviceRefs;
  calls.push_back("Release -> " + dec(serviceRefs));
  return static_cast<std::uint32_t>(serviceRefs);
}

const win::IAccPropServicesVtbl serviceTable = [] {
  win::IAccPropServicesVtbl t{};
  t.Release = fakeRelease;
  t.SetHwndProp = fakeSetHwndProp;
  t.SetHwndPropStr = fakeSetHwndPropStr;
  t.ClearHwndProps = fakeClearHwndProps;
  return t;
}();
win::IAccPropServices serviceObject{&serviceTable};

std::int32_t fakeCoInitializeEx(void*, std::uint32_t flags) {
  calls.push_back("CoInitializeEx " + hex(flags) + " -> " + dec(comInitResult));
  // Any result that is not negative counts as a start, so S_FALSE (1) needs its own CoUninitialize
  // as well.
  if (comInitResult >= 0) ++comStarts;
  return comInitResult;
}

void fakeCoUninitialize() {
  calls.push_back("CoUninitialize");
  --comStarts;
}

std::int32_t fakeCoCreateInstance(const win::GUID* classId, void* outer, std::uint32_t context,
                                  const win::GUID* interfaceId, void** object) {
  const bool service = *classId == win::CLSID_AccPropServices;
  const bool known = *interfaceId == win::IID_IAccPropServices;
  // COM must be started and not yet ended at this moment. Each cause of refusal gives the same
  // result code; the log line tells only a wrong class or interface id apart.
  const bool made = service && known && outer == nullptr && !serviceMissing && comStarts > 0;
  const std::int32_t result = made ? win::S_OK : REGDB_E_CLASSNOTREG;
  calls.push_back(std::string("CoCreateInstance ") + (service ? "AccPropServices" : "unknown") + " " +
                  (known ? "IAccPropServices" : "unknown") + " ctx=" + hex(context) + " -> " +
                  dec(result));
  *object = made ? &serviceObject : nullptr;
  if (made) ++serviceRefs;
  return result;
}

void fakeNotifyWinEvent(std::uint32_t event, win::Handle window, std::int32_t objectId,
                        std::int32_t childId) {
  calls.push_back("NotifyWinEvent " + hex(event) + " " + hex(window) + " obj=" + dec(objectId) +
                  " child=" + dec(childId));
  winEvents.push_back({event, window, objectId, childId});
}

struct Init {
  Init() {
    namespace api = win::api;
    setProc(api::CoInitializeEx, &fakeCoInitializeEx);
    setProc(api::CoCreateInstance, &fakeCoCreateInstance);
    setProc(api::CoUninitialize, &fakeCoUninitialize);
    setProc(api::NotifyWinEvent, &fakeNotifyWinEvent);
    onReset([] {
      comInitResult = win::S_OK;
      comStarts = 0;
      serviceMissing = false;
      serviceAnswer = win::S_OK;
      serviceRefs = 0;
      annotations.clear();
      winEvents.clear();
    });
  }
} init;

}  // namespace
}  // namespace fake
