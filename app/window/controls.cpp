// The sixteen child controls of the main window, their two fonts, their
// placement and their commands: one row of controlTable each.
#include "app/sandbox/wallet.h"
#include "app/window/window.h"
#include "platform/bound_procs.h"

win::Handle mainWindow;
win::Handle titleFont, balanceFont;
win::Handle lastFocus;

namespace {

constexpr std::uint32_t child = win::WS_CHILD | win::WS_VISIBLE;
// SS_LEFT and BS_PUSHBUTTON are 0: named to say which kind of control it is.
// cppcheck-suppress badBitmaskCheck ; a zero-valued style, named on purpose
constexpr std::uint32_t staticStyle = child | win::SS_LEFT;
// cppcheck-suppress badBitmaskCheck ; a zero-valued style, named on purpose
constexpr std::uint32_t buttonStyle = child | win::WS_TABSTOP | win::BS_PUSHBUTTON;
constexpr std::uint32_t readOnlyEdit = child | win::WS_BORDER | win::ES_READONLY;
// No ES_AUTOHSCROLL, so a field takes only what it shows.
constexpr std::uint32_t inputEdit = child | win::WS_BORDER | win::WS_TABSTOP;
// Wraps its lines and scrolls down.
constexpr std::uint32_t logEdit = child | win::WS_BORDER | win::WS_VSCROLL | win::ES_READONLY |
                                  win::ES_AUTOVSCROLL | win::ES_MULTILINE;
constexpr std::uint32_t clientEdge = win::WS_EX_CLIENTEDGE;  // the sunken edit frame
static_assert(staticStyle == 0x50000000 && buttonStyle == 0x50010000 &&
              readOnlyEdit == 0x50800800 && inputEdit == 0x50810000 && logEdit == 0x50a00844 &&
              clientEdge == 0x200);

enum class Font : std::uint8_t { Stock, Title, Balance };

// One coordinate: fixed + k * (clamped client size). k is 0 or 1.
struct Span {
  std::int32_t fixed;
  std::int32_t perSize;
};

struct Control {
  win::Handle* handle;
  const char* className;
  const char* text;  // at creation
  std::uint32_t style;
  std::uint32_t exStyle;
  // What a screen reader calls it when its text would not say (a field's text
  // is what the user typed, and the system would name it after the static
  // text before it); nullptr: its text is its name.
  const char* name;
  // The menu argument of CreateWindowExW and the low word of the WM_COMMAND
  // the control sends. Other programs and the end-to-end tests find the
  // controls by them: the numbers never change. 0 for the labels, which send
  // nothing.
  std::uint16_t id;
  Font font;
  Span x, y, width, height;  // x and width scale with W, y and height with H
  // layout moves the controls in this order, not in creation order.
  std::uint8_t movePlace;
  // What its WM_COMMAND runs; none for labels and edits, whose change
  // notifications arrive whenever a field's text is set and must do nothing.
  void (*command)();
};

// Creation order is the tab order. Placement: a fixed 360-pixel left column,
// a right column that takes the remaining width, 22-pixel margins; only the
// activity box grows downward and the status line follows the bottom edge.
constexpr Control controlTable[] = {
    {&titleLabel, "STATIC", "Tindlewick", staticStyle, 0, nullptr, 0, Font::Title,
     {22, 0}, {18, 0}, {-44, 1}, {38, 0}, 0, nullptr},
    {&subtitleLabel, "STATIC",
     "Testnet-only wallet simulator — no real funds, seed phrases, or blockchain broadcasts",
     staticStyle, 0, nullptr, 0, Font::Stock, {22, 0}, {56, 0}, {-44, 1}, {25, 0}, 1, nullptr},
    {&btcButton, "BUTTON", "BTC Testnet", buttonStyle, 0, nullptr, 1001, Font::Stock,
     {22, 0}, {92, 0}, {110, 0}, {34, 0}, 2, [] { selectAsset(0); }},
    {&ethButton, "BUTTON", "ETH Sepolia", buttonStyle, 0, nullptr, 1002, Font::Stock,
     {142, 0}, {92, 0}, {120, 0}, {34, 0}, 3, [] { selectAsset(1); }},
    {&solButton, "BUTTON", "SOL Devnet", buttonStyle, 0, nullptr, 1003, Font::Stock,
     {272, 0}, {92, 0}, {110, 0}, {34, 0}, 4, [] { selectAsset(2); }},
    {&assetLabel, "STATIC", "", staticStyle, 0, nullptr, 0, Font::Stock,
     {22, 0}, {146, 0}, {360, 0}, {24, 0}, 5, nullptr},
    {&balanceLabel, "STATIC", "", staticStyle, 0, nullptr, 0, Font::Balance,
     {22, 0}, {174, 0}, {360, 0}, {58, 0}, 6, nullptr},
    {&identityBox, "EDIT", "", readOnlyEdit, clientEdge, "Your test identity", 1010, Font::Stock,
     {22, 0}, {248, 0}, {360, 0}, {32, 0}, 7, nullptr},
    {&newIdentityButton, "BUTTON", "New local test identity", buttonStyle, 0, nullptr, 1011, Font::Stock,
     {22, 0}, {290, 0}, {180, 0}, {34, 0}, 8, newIdentityCommand},
    {&recipientEdit, "EDIT", "Recipient: tdtest_...", inputEdit, clientEdge, "Recipient", 1020, Font::Stock,
     {406, 0}, {146, 0}, {-428, 1}, {32, 0}, 11, nullptr},
    {&amountEdit, "EDIT", "Amount", inputEdit, clientEdge, "Amount", 1021, Font::Stock,
     {406, 0}, {194, 0}, {-428, 1}, {32, 0}, 12, nullptr},
    {&sendButton, "BUTTON", "Simulate send", buttonStyle, 0, nullptr, 1022, Font::Stock,
     {406, 0}, {242, 0}, {160, 0}, {38, 0}, 13, simulateSend},
    {&faucetButton, "BUTTON", "Add test funds", buttonStyle, 0, nullptr, 1023, Font::Stock,
     {22, 0}, {336, 0}, {360, 0}, {36, 0}, 9, addFaucetFunds},
    {&resetButton, "BUTTON", "Reset sandbox", buttonStyle, 0, nullptr, 1024, Font::Stock,
     {22, 0}, {382, 0}, {150, 0}, {34, 0}, 10, resetSandbox},
    {&activityBox, "EDIT", "", logEdit, clientEdge, "Activity log", 1030, Font::Stock,
     {406, 0}, {300, 0}, {-428, 1}, {-364, 1}, 14, nullptr},
    {&statusLabel, "STATIC", "Local sandbox ready", staticStyle, 0, nullptr, 0, Font::Stock,
     {22, 0}, {-36, 1}, {-44, 1}, {22, 0}, 15, nullptr},
};
constexpr std::size_t controlCount = std::size(controlTable);

// Each place in the move order is taken exactly once.
constexpr bool movePlacesAreAnOrder() {
  for (std::size_t place = 0; place < controlCount; ++place) {
    std::size_t taken = 0;
    for (const auto& c : controlTable) taken += c.movePlace == place ? 1 : 0;
    if (taken != 1) return false;
  }
  return true;
}
static_assert(movePlacesAreAnOrder());

// Below this client size the controls keep their places and are clipped.
constexpr std::uint32_t minWidth = 760;
constexpr std::uint32_t minHeight = 540;

win::Handle makeFont(std::int32_t height, std::int32_t weight) {
  // DEFAULT_CHARSET 1, default precisions 0, CLEARTYPE_QUALITY 5, default pitch.
  return win::api::CreateFontW(height, 0, 0, 0, weight, 0u, 0u, 0u, 1u, 0u, 0u, 5u, 0u,
                               text::utf16Ptr("Segoe UI").get());
}

}  // namespace

void createControls() {
  const win::Handle instance = win::api::GetModuleHandleW(nullptr);
  const win::Handle stockFont = win::api::GetStockObject(win::DEFAULT_GUI_FONT);
  titleFont = makeFont(-32, 600);    // negative: em height, FW_SEMIBOLD
  balanceFont = makeFont(-44, 700);  // FW_BOLD

  for (const auto& c : controlTable) {
    // A child window's menu argument carries its id.
    *c.handle = createWindow(c.exStyle, c.className, c.text, c.style, 0, 0, 0, 0, mainWindow,
                             win::Handle{c.id}, instance);
  }
  for (const auto& c : controlTable) {
    if (c.name != nullptr) nameControl(*c.handle, c.name);
  }
  makeStatusLive();
  // The stock font first, then the two of our own; a font that could not be
  // made leaves its label in the stock font.
  const win::Handle fonts[] = {stockFont, titleFont != 0 ? titleFont : stockFont,
                               balanceFont != 0 ? balanceFont : stockFont};
  for (const Font font : {Font::Stock, Font::Title, Font::Balance}) {
    for (const auto& c : controlTable) {
      if (c.font == font) sendFont(*c.handle, fonts[static_cast<std::size_t>(font)]);
    }
  }
}

bool isControl(win::Handle window) {
  if (window == 0) return false;
  for (const auto& c : controlTable)
    if (*c.handle == window) return true;
  return false;
}

void layout(std::uint32_t width, std::uint32_t height) {
  // Client sizes come from 16-bit halves of lParam, so they fit in int32.
  const auto w = static_cast<std::int32_t>(width < minWidth ? minWidth : width);
  const auto h = static_cast<std::int32_t>(height < minHeight ? minHeight : height);
  for (std::size_t place = 0; place < controlCount; ++place) {
    for (const auto& c : controlTable) {
      if (c.movePlace != place || *c.handle == 0) continue;  // 0: could not be made
      win::api::MoveWindow(*c.handle, c.x.fixed + c.x.perSize * w, c.y.fixed + c.y.perSize * h,
                           c.width.fixed + c.width.perSize * w,
                           c.height.fixed + c.height.perSize * h, 1);
    }
  }
  // Windows may carry a moved control's old pixels to its new place and count
  // them as painted; after a maximize they were blank, and the status line
  // stayed an empty band. Each control paints itself whole again. Never with
  // 0 (a control that could not be made): that would repaint every window.
  for (std::size_t place = 0; place < controlCount; ++place) {
    for (const auto& c : controlTable) {
      if (c.movePlace == place && *c.handle != 0) win::api::InvalidateRect(*c.handle, nullptr, 1);
    }
  }
}

void runCommand(std::uint32_t id) {
  for (const auto& c : controlTable) {
    if (c.command != nullptr && c.id == id) {
      c.command();
      return;
    }
  }
}

std::uint32_t defaultButtonId(win::Handle focus) {
  std::uint32_t send = 0;
  for (const auto& c : controlTable) {
    if (c.command == nullptr) continue;
    if (focus != 0 && *c.handle == focus) return c.id;
    if (c.handle == &sendButton) send = c.id;
  }
  return send;
}
