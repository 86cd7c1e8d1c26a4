// The main window's procedure: it only routes four messages, and button ids
// to the sandbox operations through one command table.
#include "app/sandbox/wallet.h"
#include "app/window/window.h"
#include "platform/bound_procs.h"

namespace {

// Replaces the identity, logs it (which saves it at once) and shows it.
void newIdentityCommand() {
  state.Identity = newIdentity();
  addActivity("Generated a new local Tindlewick test identity");
  updateUI();
  setText(statusLabel, "New local test identity created");
}

struct Command {
  ControlId id;
  void (*action)();
};

// The buttons. The edit fields are absent on purpose: their change
// notifications, which arrive whenever a field's text is set, must do nothing.
static const Command commandTable[] = {
    {ControlId::BtcButton, [] { selectAsset(0); }},
    {ControlId::EthButton, [] { selectAsset(1); }},
    {ControlId::SolButton, [] { selectAsset(2); }},
    {ControlId::NewIdentityButton, newIdentityCommand},
    {ControlId::SendButton, simulateSend},
    {ControlId::FaucetButton, addFaucetFunds},
    {ControlId::ResetButton, resetSandbox},
};

std::intptr_t onCreate(win::Handle window, std::uintptr_t, std::intptr_t) {
  mainWindow = window;  // before the controls: they need it as their parent
  createControls();
  updateUI();
  return 0;
}

std::intptr_t onDestroy(win::Handle, std::uintptr_t, std::intptr_t) {
  saveState();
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
  const std::uint32_t id = loword(wParam);
  for (const auto& command : commandTable) {
    if (static_cast<std::uint32_t>(command.id) == id) {
      command.action();
      break;
    }
  }
  return 0;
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
};

}  // namespace

std::intptr_t wndProc(win::Handle window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam) {
  for (const auto& route : messageTable) {
    if (route.message == message) return route.handler(window, wParam, lParam);
  }
  return win::api::DefWindowProcW(window, message, wParam, lParam);
}
