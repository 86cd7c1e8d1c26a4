// What a screen reader learns beyond the controls' own texts, given through
// oleacc's annotation service (IAccPropServices): the standard controls stay
// as they are, and the system's accessible object of each reports what was
// annotated on it. Without the service (or when it refuses a property) the
// window is what it was: nothing here is ever shown or reported.
#include "app/window/window.h"
#include "platform/bound_procs.h"

namespace {

win::IAccPropServices* service;  // null: no annotations
bool comStarted;                 // CoInitializeEx succeeded: CoUninitialize at the end
bool statusLive;                 // the status line took its live setting

// What was annotated, to be cleared before the controls go: four names, the
// live setting and one selected asset button at most.
struct Annotation {
  win::Handle window;
  const win::GUID* property;
};
Annotation annotated[8];
std::size_t annotatedCount;

// The asset button that carries the checked state, by asset index; none yet.
constexpr std::size_t noAsset = ~std::size_t{0};
std::size_t toldAsset = noAsset;
// In the order of assets (the rows' commands select 0, 1, 2).
win::Handle* const assetButtons[] = {&btcButton, &ethButton, &solButton};

void remember(win::Handle window, const win::GUID& property) {
  if (annotatedCount < std::size(annotated)) annotated[annotatedCount++] = {window, &property};
}

// The annotation service answers for the window's client object itself.
constexpr auto client = static_cast<std::uint32_t>(win::OBJID_CLIENT);
constexpr auto self = static_cast<std::uint32_t>(win::CHILDID_SELF);

bool setNumber(win::Handle window, const win::GUID& property, std::int32_t value) {
  if (service == nullptr || window == 0) return false;
  win::VARIANT v{};
  v.vt = win::VT_I4;
  v.lVal = value;
  if (service->lpVtbl->SetHwndProp(service, window, client, self, property, v) != win::S_OK) return false;
  remember(window, property);
  return true;
}

void clear(win::Handle window, const win::GUID& property) {
  service->lpVtbl->ClearHwndProps(service, window, client, self, &property, 1);
}

void notify(std::uint32_t event, win::Handle window) {
  win::api::NotifyWinEvent(event, window, win::OBJID_CLIENT, win::CHILDID_SELF);
}

}  // namespace

void startAccessibility() {
  // A system without ole32 runs the window as it is.
  if (win::boundProc(win::Proc::CoInitializeEx) == nullptr ||
      win::boundProc(win::Proc::CoCreateInstance) == nullptr ||
      win::boundProc(win::Proc::CoUninitialize) == nullptr)
    return;
  // S_FALSE (already started on this thread) is ended too: each start counts.
  comStarted = win::api::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED) >= 0;
  void* object = nullptr;
  if (win::api::CoCreateInstance(&win::CLSID_AccPropServices, nullptr, win::CLSCTX_INPROC_SERVER,
                                 &win::IID_IAccPropServices, &object) == win::S_OK)
    service = static_cast<win::IAccPropServices*>(object);
}

void nameControl(win::Handle control, const char* name) {
  if (service == nullptr || control == 0) return;
  if (service->lpVtbl->SetHwndPropStr(service, control, client, self, win::PROPID_ACC_NAME,
                                      text::utf16Ptr(name).get()) == win::S_OK)
    remember(control, win::PROPID_ACC_NAME);
}

void makeStatusLive() { statusLive = setNumber(statusLabel, win::LiveSetting_Property_GUID, win::Polite); }

void tellSelectedAsset(std::size_t asset) {
  if (service == nullptr || asset == toldAsset || asset >= std::size(assetButtons)) return;
  const win::Handle chosen = *assetButtons[asset];
  if (!setNumber(chosen, win::PROPID_ACC_STATE,
                 static_cast<std::int32_t>(win::STATE_SYSTEM_CHECKED | win::STATE_SYSTEM_FOCUSABLE)))
    return;
  notify(win::EVENT_OBJECT_STATECHANGE, chosen);
  if (toldAsset != noAsset) {
    // The one selected before reads as the system has it again.
    const win::Handle before = *assetButtons[toldAsset];
    clear(before, win::PROPID_ACC_STATE);
    for (std::size_t i = 0; i < annotatedCount; ++i) {
      if (annotated[i].window == before && annotated[i].property == &win::PROPID_ACC_STATE)
        annotated[i] = annotated[--annotatedCount];
    }
    notify(win::EVENT_OBJECT_STATECHANGE, before);
  }
  toldAsset = asset;
}

void announceStatus() {
  if (statusLive) notify(win::EVENT_OBJECT_LIVEREGIONCHANGED, statusLabel);
}

void endAccessibility() {
  if (service != nullptr) {
    for (std::size_t i = 0; i < annotatedCount; ++i) clear(annotated[i].window, *annotated[i].property);
    service->lpVtbl->Release(service);
  }
  if (comStarted) win::api::CoUninitialize();
  service = nullptr;
  comStarted = statusLive = false;
  annotatedCount = 0;
  toldAsset = noAsset;
}
