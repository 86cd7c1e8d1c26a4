// The sixteen child controls of the main window, their two fonts and their
// placement. Each control is one row of controlTable; each placement one row
// of layoutTable.
#include "app/window/window.h"
#include "platform/bound_procs.h"

win::Handle mainWindow;
win::Handle titleLabel, subtitleLabel, btcButton, ethButton, solButton, assetLabel, balanceLabel,
    identityBox, newIdentityButton, recipientEdit, amountEdit, sendButton, faucetButton,
    resetButton, activityBox, statusLabel;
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

enum class Font { Stock, Title, Balance };

struct ControlSpec {
  win::Handle* handle;
  const char* className;
  const char* text;
  std::uint32_t style;
  std::uint32_t exStyle;
  ControlId id;
  Font font;
};

// Creation order is the tab order.
const ControlSpec controlTable[] = {
    {&titleLabel, "STATIC", "Tindlewick", staticStyle, 0, ControlId::None, Font::Title},
    {&subtitleLabel, "STATIC",
     "Testnet-only wallet simulator — no real funds, seed phrases, or blockchain broadcasts",
     staticStyle, 0, ControlId::None, Font::Stock},
    {&btcButton, "BUTTON", "BTC Testnet", buttonStyle, 0, ControlId::BtcButton, Font::Stock},
    {&ethButton, "BUTTON", "ETH Sepolia", buttonStyle, 0, ControlId::EthButton, Font::Stock},
    {&solButton, "BUTTON", "SOL Devnet", buttonStyle, 0, ControlId::SolButton, Font::Stock},
    {&assetLabel, "STATIC", "", staticStyle, 0, ControlId::None, Font::Stock},
    {&balanceLabel, "STATIC", "", staticStyle, 0, ControlId::None, Font::Balance},
    {&identityBox, "EDIT", "", readOnlyEdit, clientEdge, ControlId::IdentityBox, Font::Stock},
    {&newIdentityButton, "BUTTON", "New local test identity", buttonStyle, 0,
     ControlId::NewIdentityButton, Font::Stock},
    {&recipientEdit, "EDIT", "Recipient: tdtest_...", inputEdit, clientEdge,
     ControlId::RecipientEdit, Font::Stock},
    {&amountEdit, "EDIT", "Amount", inputEdit, clientEdge, ControlId::AmountEdit, Font::Stock},
    {&sendButton, "BUTTON", "Simulate send", buttonStyle, 0, ControlId::SendButton, Font::Stock},
    {&faucetButton, "BUTTON", "Add test funds", buttonStyle, 0, ControlId::FaucetButton,
     Font::Stock},
    {&resetButton, "BUTTON", "Reset sandbox", buttonStyle, 0, ControlId::ResetButton, Font::Stock},
    {&activityBox, "EDIT", "", logEdit, clientEdge, ControlId::ActivityBox, Font::Stock},
    {&statusLabel, "STATIC", "Local sandbox ready", staticStyle, 0, ControlId::None, Font::Stock},
};

// One coordinate: fixed + k * (clamped client size). k is 0 or 1.
struct Span {
  std::int32_t fixed;
  std::int32_t perSize;
};

struct Placement {
  win::Handle* handle;
  Span x, y, width, height;  // x and width scale with W, y and height with H
};

// Fixed 360-pixel left column, a right column that takes the remaining width,
// 22-pixel margins; only the activity box grows downward and the status line
// follows the bottom edge.
const Placement layoutTable[] = {
    {&titleLabel, {22, 0}, {18, 0}, {-44, 1}, {38, 0}},
    {&subtitleLabel, {22, 0}, {56, 0}, {-44, 1}, {25, 0}},
    {&btcButton, {22, 0}, {92, 0}, {110, 0}, {34, 0}},
    {&ethButton, {142, 0}, {92, 0}, {120, 0}, {34, 0}},
    {&solButton, {272, 0}, {92, 0}, {110, 0}, {34, 0}},
    {&assetLabel, {22, 0}, {146, 0}, {360, 0}, {24, 0}},
    {&balanceLabel, {22, 0}, {174, 0}, {360, 0}, {58, 0}},
    {&identityBox, {22, 0}, {248, 0}, {360, 0}, {32, 0}},
    {&newIdentityButton, {22, 0}, {290, 0}, {180, 0}, {34, 0}},
    {&faucetButton, {22, 0}, {336, 0}, {360, 0}, {36, 0}},
    {&resetButton, {22, 0}, {382, 0}, {150, 0}, {34, 0}},
    {&recipientEdit, {406, 0}, {146, 0}, {-428, 1}, {32, 0}},
    {&amountEdit, {406, 0}, {194, 0}, {-428, 1}, {32, 0}},
    {&sendButton, {406, 0}, {242, 0}, {160, 0}, {38, 0}},
    {&activityBox, {406, 0}, {300, 0}, {-428, 1}, {-364, 1}},
    {&statusLabel, {22, 0}, {-36, 1}, {-44, 1}, {22, 0}},
};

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
                             static_cast<win::Handle>(c.id), instance);
  }
  for (const auto& c : controlTable) {
    if (c.font == Font::Stock) sendFont(*c.handle, stockFont);
  }
  // A font that could not be made leaves its label in the stock font.
  sendFont(titleLabel, titleFont != 0 ? titleFont : stockFont);
  sendFont(balanceLabel, balanceFont != 0 ? balanceFont : stockFont);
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
  for (const auto& p : layoutTable) {
    if (*p.handle == 0) continue;  // a control that could not be made
    win::api::MoveWindow(*p.handle, p.x.fixed + p.x.perSize * w, p.y.fixed + p.y.perSize * h,
                         p.width.fixed + p.width.perSize * w,
                         p.height.fixed + p.height.perSize * h, 1);
  }
  // Windows may carry a moved control's old pixels to its new place and count
  // them as painted; after a maximize they were blank, and the status line
  // stayed an empty band. Each control paints itself whole again. Never with
  // 0 (a control that could not be made): that would repaint every window.
  for (const auto& p : layoutTable) {
    if (*p.handle != 0) win::api::InvalidateRect(*p.handle, nullptr, 1);
  }
}
