// What a screen reader finds in the simulator's window, read through the
// system's accessibility layer (oleacc) from outside, as a screen reader
// reads it; and the annotations the window gives, read from Wine's own trace
// of the annotation service, which Wine 8 does not carry out (E_NOTIMPL).
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

#include <oleacc.h>

#include <algorithm>
#include <cstdio>

namespace e2e {

namespace {

// mingw-w64's IID_IAccessible symbol is not this GUID: ours, by value.
const GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const char* const kNameProperty = "{608d3df8-8128-4aa7-a428-f55e49267291}";   // PROPID_ACC_NAME
const char* const kStateProperty = "{a8d4d5b0-0a21-42d0-a5c0-514e984f457b}";  // PROPID_ACC_STATE
const char* const kLiveProperty = "{c12bcd8e-2a8e-4950-8ae7-3625111d58eb}";   // LiveSetting

struct Read {
  bool ok = false;
  std::wstring name, value;
  long role = 0;
};

// The control's client object as a screen reader gets it.
Read readAccessible(HWND control) {
  Read r;
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                        reinterpret_cast<void**>(&acc))) ||
      acc == nullptr)
    return r;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR s = nullptr;
  if (SUCCEEDED(acc->get_accName(self, &s)) && s != nullptr) r.name.assign(s, SysStringLen(s));
  SysFreeString(s);
  s = nullptr;
  if (SUCCEEDED(acc->get_accValue(self, &s)) && s != nullptr) r.value.assign(s, SysStringLen(s));
  SysFreeString(s);
  VARIANT role;
  VariantInit(&role);
  if (SUCCEEDED(acc->get_accRole(self, &role)) && role.vt == VT_I4) r.role = role.lVal;
  VariantClear(&role);
  acc->Release();
  r.ok = true;
  return r;
}

// Wine writes a process's trace to the Unix standard error that it was
// started with, whatever handles it is given: the simulator's lands where the
// driver's own output goes. The runner (scripts/lib/wine-session.sh,
// ws_run_driver) keeps that in driver.out, in the folder it passes as
// --screens; a handle to it tells Wine nothing of its name.
bool readOwnOutput(std::string& bytes) {
  const std::wstring& folder = screenshotFolderGiven();
  return !folder.empty() && readBytes(joinPath(folder, L"driver.out"), bytes);
}

// The trace's text of a pointer: 16 upper-case hex digits.
std::string tracePointer(HWND h) {
  char buf[32];
  snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
  return buf;
}

// The start of the annotation service's trace line of one call: the window,
// the client object (OBJID_CLIENT, printed unsigned), the object itself
// (CHILDID_SELF) and the property.
std::string traced(const char* method, HWND window, const char* property) {
  return std::string("fixme:oleacc:AccPropServices_") + method + " (" + tracePointer(window) + " 4294967292 0 " +
         property + " ";
}

// Lines of the trace holding call and ending with tail.
std::size_t countCalls(const std::string& trace, const std::string& call, const std::string& tail) {
  std::size_t n = 0;
  for (std::size_t at = trace.find(call); at != std::string::npos; at = trace.find(call, at + 1)) {
    const std::size_t end = trace.find('\n', at);
    std::string l = trace.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0) ++n;
  }
  return n;
}

}  // namespace

void scenarioNames() {
  Profile p = makeProfile(L"names", L"AppData", false);
  // Wine's trace of the annotation service, and of nothing else.
  Env env = p.env;
  env.set.push_back({L"WINEDEBUG", L"-all,fixme+oleacc"});
  Proc sim;
  const bool started = start(ctx.appExe, L"", env, sim);
  HWND w = started ? waitSim(sim.pid) : nullptr;
  if (!check(w != nullptr, "simulator opens its window")) return;

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const auto kids = children(w);
  if (!checkEq(static_cast<long long>(kids.size()), kControlCount, "sixteen controls")) {
    CoUninitialize();
    return;
  }

  // The twelve controls that are not fields: named by their own text.
  const Ctl fields[] = {kIdentity, kRecipient, kAmount, kActivity};
  std::string misnamed;
  int named = 0;
  for (int i = 0; i < kControlCount; ++i) {
    if (std::find(std::begin(fields), std::end(fields), Ctl(i)) != std::end(fields)) continue;
    const Read r = readAccessible(kids[i].hwnd);
    if (!r.ok || r.name != kids[i].text || kids[i].text.empty())
      misnamed += std::string(misnamed.empty() ? "" : "; ") + kControls[i].name + " is \"" + visible(r.name) +
                  "\", its text \"" + visible(kids[i].text) + "\"";
    ++named;
  }
  check(named == 12 && misnamed.empty(), "the twelve other controls are named by their texts", misnamed);

  // The four fields: editable text whose value is what they hold.
  for (Ctl f : fields) {
    const Read r = readAccessible(kids[f].hwnd);
    check(r.ok && r.role == ROLE_SYSTEM_TEXT && r.value == kids[f].text && !r.value.empty(),
          std::string("") + kControls[f].name + " reads as editable text holding its text",
          "role " + std::to_string(r.role) + ", value \"" + visible(r.value) + "\"");
  }

  // What the window asked the annotation service, from Wine's trace: the
  // names once while the window was made, the asset's state at start and at
  // a new selection.
  press(w, kEth);
  std::string trace;
  if (!check(readOwnOutput(trace), "Wine's trace read back", "no driver.out in the runner's folder (--screens)")) {
    CoUninitialize();
    return;
  }
  const struct {
    Ctl field;
    const char* name;
  } names[] = {{kIdentity, "Your test identity"}, {kRecipient, "Recipient"}, {kAmount, "Amount"},
               {kActivity, "Activity log"}};
  for (const auto& n : names) {
    const std::size_t calls = countCalls(trace, traced("SetHwndPropStr", kids[n.field].hwnd, kNameProperty),
                                         std::string("L\"") + n.name + "\")");
    check(calls == 1, std::string(kControls[n.field].name) + " named \"" + n.name + "\" once, for its client object",
          std::to_string(calls) + " such calls traced");
  }
  check(countCalls(trace, traced("SetHwndProp", kids[kStatus].hwnd, kLiveProperty), "{VT_I4: 1})") == 1,
        "the status line made a polite live region, once");
  const std::string checkedState = "{VT_I4: " + std::to_string(STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSABLE) + "})";
  check(countCalls(trace, traced("SetHwndProp", kids[kBtc].hwnd, kStateProperty), checkedState) >= 1 &&
            countCalls(trace, traced("SetHwndProp", kids[kEth].hwnd, kStateProperty), checkedState) >= 1 &&
            countCalls(trace, traced("SetHwndProp", kids[kSol].hwnd, kStateProperty), checkedState) == 0,
        "the selected asset's button marked checked, at start and at a new selection");
  note("Wine 8 answers E_NOTIMPL to the annotations, so the fields' annotated names, the selected "
       "asset's state and the announced status line are not read back here (native rows check them)");

  CoUninitialize();
  DWORD code = 1;
  check(closeSim(w, sim, code) && code == 0, "the window closes with exit code 0");
}

}  // namespace e2e
