// The simulator's run: state, window class, main window, message loop.
#include "app/sandbox/wallet.h"
#include "app/window/window.h"
#include "platform/bound_procs.h"

namespace {

const char* const windowClassName = "TindlewickTestnetWindow";
const char* const windowTitle = "Tindlewick — Testnet wallet simulator";
constexpr std::uint32_t windowStyle = win::WS_VISIBLE | win::WS_OVERLAPPEDWINDOW;
static_assert(windowStyle == 0x10CF0000);
constexpr std::int32_t windowWidth = 900;          // outer size, frame included
constexpr std::int32_t windowHeight = 640;

}  // namespace

int runSimulator() {
  initStatePath();
  loadState();  // nothing is saved at start-up

  const win::Handle instance = win::api::GetModuleHandleW(nullptr);
  // IDC_ARROW is a resource number passed in place of a name.
  const win::Handle arrow =
      win::api::LoadCursorW(0, reinterpret_cast<const char16_t*>(win::IDC_ARROW));

  const auto className = text::utf16Ptr(windowClassName);
  win::WNDCLASSEX windowClass{};
  windowClass.cbSize = sizeof(win::WNDCLASSEX);
  windowClass.style = 0;  // no CS_HREDRAW/CS_VREDRAW: controls repaint themselves
  windowClass.lpfnWndProc = wndProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = arrow;
  windowClass.hbrBackground = win::COLOR_WINDOW_BRUSH;
  windowClass.lpszClassName = className.get();
  // Failures end the run quietly: there is no window to report them in.
  if (win::api::RegisterClassExW(&windowClass) == 0) return 0;

  // WM_CREATE builds the controls and WM_SIZE places them before this returns.
  const win::Handle window =
      createWindow(0, windowClassName, windowTitle, windowStyle, win::CW_USEDEFAULT,
                   win::CW_USEDEFAULT, windowWidth, windowHeight, 0, 0, instance);
  if (window == 0) return 0;
  win::api::ShowWindow(window, win::SW_SHOW);
  win::api::UpdateWindow(window);
  // The recipient field first, its starting text selected so that typing
  // replaces it. Only now: Windows activates the window before the first
  // WM_SIZE lays it out, and a field selected while 0 pixels wide scrolls its
  // text out of sight for good (no ES_AUTOHSCROLL to bring it back).
  focusField(recipientEdit);

  win::MSG message{};
  // GetMessageW: > 0 a message, 0 the quit message, -1 an error; both end the loop.
  while (static_cast<std::int32_t>(win::api::GetMessageW(&message, 0, 0, 0)) > 0) {
    // The dialog manager moves the focus on Tab and Shift+Tab, presses buttons
    // on Enter and Space, and dispatches what it takes itself.
    if (win::api::IsDialogMessageW(window, &message) != 0) continue;
    win::api::TranslateMessage(&message);
    win::api::DispatchMessageW(&message);
  }
  return 0;
}
