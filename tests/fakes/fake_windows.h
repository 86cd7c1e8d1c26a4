// The fake window manager behind the user32 and gdi32 procedures of the
// simulator (fake_user32.cpp, fake_gdi32.cpp). It keeps a table of windows,
// runs the registered window procedure the way the system does at creation,
// closing and dispatch, and records fonts, class registrations and the
// message loop.
//
// Handles are fixed so tests can name them: windows 0x10001, 0x10002, ... in
// creation order (the simulator's main window is 0x10001, its sixteen
// controls 0x10002 to 0x10011); fonts from CreateFontW 0x20001, 0x20002, ...;
// stock objects 0x30000 + the object number; the arrow cursor 0x50001.
//
// Call-log lines (fake::calls):
//   "RegisterClassExW <class>"
//   "CreateWindowExW class=<c> text=<t> style=<s> ex=<e> rect=<x>,<y>,<w>,<h> parent=<p> menu=<m> instance=<i> -> <h>"
//   "DefWindowProcW <h> msg=<m> w=<w> l=<l>"    "ShowWindow <h> <cmd>"    "UpdateWindow <h>"
//   "GetMessageW -> <result>"   "TranslateMessage <h> msg=<m>"   "DispatchMessageW <h> msg=<m>"
//   "IsDialogMessageW <dialog> <h> msg=<m>"   "SetFocus <h>"   "GetFocus -> <h>"
//   "PostQuitMessage <code>"    "LoadCursorW instance=<i> name=<n>"
//   "MoveWindow <h> <x> <y> <w> <h> repaint=<r>"   "InvalidateRect <h> <rect or NULL> erase=<e>"
//   "SetWindowTextW <h> <text or NULL>"
//   "GetWindowTextLengthW <h>"  "GetWindowTextW <h> max=<n>"
//   "SendMessageW <h> msg=<m> w=<w> l=<l>"
//   "GetStockObject <n>"   "CreateFontW <14 arguments> -> <h>"   "DeleteObject <h>"
// Numbers in hex (0x..) except coordinates, sizes, counts and results.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tests/fakes/fake.h"

namespace fake {

struct Rect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Window {
  win::Handle handle = 0;
  std::string className;  // as passed, e.g. "STATIC" or "TindlewickTestnetWindow"
  std::u16string text;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  win::Handle id = 0;  // the menu argument: a control's id
  win::Handle parent = 0;
  win::Handle instance = 0;
  Rect created;  // position and size passed at creation
  Rect rect;     // current position and size (MoveWindow)
  win::Handle font = 0;  // last WM_SETFONT
  std::intptr_t fontRedraw = 0;  // its lParam
  struct Selection {
    std::int32_t from = 0, to = 0;  // the last EM_SETSEL; {0, -1} is the whole text
    bool operator==(const Selection&) const = default;
  } selection;
  win::WndProc proc = nullptr;   // the class's procedure; null for system classes
  bool destroyed = false;
};

// Every window created, in creation order (never removed; see destroyed).
extern std::deque<Window> windows;
// The window with that handle, or null.
Window* findWindow(win::Handle handle);
// Its text as UTF-8 ("" for an unknown handle).
std::string windowText(win::Handle handle);

// Class registrations: a copy of each record and of its class name.
struct RegisteredClass {
  win::WNDCLASSEX record;
  std::u16string name;
};
extern std::vector<RegisteredClass> classes;
extern bool registerClassFails;  // RegisterClassExW returns 0

// CreateWindowExW calls (0-based, counted since reset) that return 0.
extern std::vector<int> createWindowFailing;

// A top-level window of a registered class gets WM_CREATE and then WM_SIZE
// with its client size: the outer size less the 4-pixel frame on each side
// and the 19-pixel caption, as Wine draws it without a window manager
// (900 x 640 gives 892 x 613).
std::uint32_t clientSizeLParam(std::int32_t outerWidth, std::int32_t outerHeight);

// Single-line EDIT controls notify their parent of a new text (WM_COMMAND,
// EN_CHANGE 0x0300 in the high word, the id in the low word, the control in
// lParam) when SetWindowTextW changes it, as Windows does; multi-line ones do not.
constexpr std::uint32_t EN_CHANGE = 0x0300;

// The message loop's input: each GetMessageW takes the next entry, copies its
// msg out and returns its result. An empty queue returns 0 with WM_QUIT (and
// the code given to PostQuitMessage), so a loop always ends.
struct Queued {
  std::int32_t result;
  win::MSG msg;
};
extern std::deque<Queued> queue;
extern std::vector<std::int32_t> quitCodes;   // PostQuitMessage arguments
extern std::vector<win::MSG> dispatched;      // DispatchMessageW arguments
// Message numbers that the dialog manager (IsDialogMessageW) takes: for these
// it returns 1 and the loop must not dispatch them again; for others, 0.
extern std::vector<std::uint32_t> dialogTakes;

// The keyboard focus: SetFocus sets it (an unknown window changes nothing),
// GetFocus returns it. A visible top-level window of a registered class gets
// WM_ACTIVATE (WA_ACTIVE) when it is made. A message box owned by such a
// window sends it WM_ACTIVATE with WA_INACTIVE while the focus is still where
// it was, holds the focus itself (boxHandle) while open, and sends WA_ACTIVE
// as it closes, the focus then nowhere (0).
extern win::Handle focus;
constexpr win::Handle boxHandle = 0x60001;

constexpr std::intptr_t defWindowProcResult = 0xDEF;  // what DefWindowProcW returns,
                                                      // besides destroying on WM_CLOSE

// Fonts.
struct FontArgs {
  std::int32_t height, width, escapement, orientation, weight;
  std::uint32_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality,
      pitchAndFamily;
  std::u16string face;
  bool operator==(const FontArgs&) const = default;
};
extern std::vector<FontArgs> fontsCreated;      // every CreateFontW call, failed ones too
extern std::vector<int> createFontFailing;      // CreateFontW calls (0-based) that return 0
extern std::vector<win::Handle> deletedObjects; // DeleteObject arguments
constexpr win::Handle stockObject(std::int32_t object) { return 0x30000 + static_cast<win::Handle>(object); }
constexpr win::Handle arrowCursor = 0x50001;

}  // namespace fake
