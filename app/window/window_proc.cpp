// The main window's procedure: it routes a few messages; a button's id runs
// the command of its row in the control table (controls.cpp).
#include "app/sandbox/wallet.h"
#include "app/window/window.h"
#include "platform/bound_procs.h"

namespace {

std::intptr_t onCreate(win::Handle window, std::uintptr_t, std::intptr_t) {
  mainWindow = window;  // before the controls: they need it as their parent
  startAccessibility();  // before the controls: createControls annotates them
  createControls();
  updateUI();
  return 0;
}

std::intptr_t onDestroy(win::Handle, std::uintptr_t, std::intptr_t) {
  saveState();
  endAccessibility();
  if (titleFont != 0) win::api::DeleteObject(titleFont);
  if (balanceFont != 0) win::api::DeleteObject(balanceFont);
  win::api::PostQuitMessage(0);
  return 0;
}

std::intptr_t onSize(win::Handle, std::uintptr_t, std::intptr_t lParam) {
  // The new client size; the kind of change (wParam) does not matter.
  const auto size = static_cast<std::uintptr_t>(lParam);
  layout(loword(size), hiword(size));
  return 0;
}

std::intptr_t onCommand(win::Handle, std::uintptr_t wParam, std::intptr_t) {
  // Only the control id counts, not the notification code or the sender.
  runCommand(loword(wParam));
  return 0;
}

// Gives the focus back to the control that last had it; before the window
// was ever left, to the recipient field (runSimulator selects its text once
// the window is shown).
void restoreFocus() { win::api::SetFocus(lastFocus != 0 ? lastFocus : recipientEdit); }

// The system's default would leave the focus on the window itself, where
// keys do nothing: like a dialog, keep it on a control.
std::intptr_t onActivate(win::Handle window, std::uintptr_t wParam, std::intptr_t lParam) {
  if (loword(wParam) == win::WA_INACTIVE) {
    // Still on our control at this point (the focus moves after this message).
    const win::Handle focus = win::api::GetFocus();
    if (isControl(focus)) lastFocus = focus;
    return 0;
  }
  // Activated while minimized: no control is shown to take keys. When the
  // window is restored and takes the focus itself, WM_SETFOCUS passes it on.
  if (hiword(wParam) != 0) return win::api::DefWindowProcW(window, win::WM_ACTIVATE, wParam, lParam);
  restoreFocus();
  return 0;
}

std::intptr_t onSetFocus(win::Handle, std::uintptr_t, std::intptr_t) {
  restoreFocus();
  return 0;
}

// The button Enter presses, for the dialog manager.
std::intptr_t onGetDefId(win::Handle, std::uintptr_t, std::intptr_t) {
  const std::uint32_t id = defaultButtonId(win::api::GetFocus());
  return static_cast<std::intptr_t>((std::uintptr_t{win::DC_HASDEFID} << 16) | id);
}

struct Route {
  std::uint32_t message;
  std::intptr_t (*handler)(win::Handle window, std::uintptr_t wParam, std::intptr_t lParam);
};

static const Route messageTable[] = {
    {win::WM_CREATE, onCreate},
    {win::WM_DESTROY, onDestroy},
    {win::WM_SIZE, onSize},
    {win::WM_COMMAND, onCommand},
    {win::WM_ACTIVATE, onActivate},
    {win::WM_SETFOCUS, onSetFocus},
    {win::DM_GETDEFID, onGetDefId},
};

}  // namespace

std::intptr_t wndProc(win::Handle window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam) {
  for (const auto& route : messageTable) {
    if (route.message == message) return route.handler(window, wParam, lParam);
  }
  return win::api::DefWindowProcW(window, message, wParam, lParam);
}
