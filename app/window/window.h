// The simulator's window: controls, fonts, layout, display and window procedure.
// All of it reaches Windows through the bound procedures, so it runs unchanged
// against the fakes in native tests.
#pragma once

#include <cstdint>
#include <string>

#include "app/sandbox/view.h"  // the window defines it
#include "platform/text.h"
#include "platform/win_types.h"

// The top-level window; 0 until WM_CREATE stores it, first of all. The parent
// of every control and the owner of every message box.
extern win::Handle mainWindow;
// The sixteen controls, in creation (and tab) order; everything else about
// each is its row in controls.cpp. Each is 0 until createControls makes it,
// then kept; a control that could not be made stays 0, and a call with it
// changes nothing. Inline: declared and defined here, once.
inline win::Handle titleLabel, subtitleLabel, btcButton, ethButton, solButton, assetLabel,
    balanceLabel, identityBox, newIdentityButton, recipientEdit, amountEdit, sendButton,
    faucetButton, resetButton, activityBox, statusLabel;
// The control that had the keyboard focus when the window last lost the
// activation; 0 until then. Activating the window gives the focus back to it.
extern win::Handle lastFocus;
// The two fonts of our own; 0 when CreateFontW failed (the label keeps the
// stock font then). Deleted at WM_DESTROY, only when not 0.
extern win::Handle titleFont, balanceFont;

// ---- text wrappers (wrappers.cpp) ------------------------------------------------
// Every text handed to Windows goes through text::utf16Ptr (platform/text.h): a
// text holding a NUL reaches Windows as a null pointer.

// CreateWindowExW with the two texts in UTF-16 and a null creation parameter;
// for a child control, menu carries its id. The new window, or 0
// when it could not be made.
win::Handle createWindow(std::uint32_t exStyle, const std::string& className,
                         const std::string& windowName, std::uint32_t style, std::int32_t x,
                         std::int32_t y, std::int32_t width, std::int32_t height,
                         win::Handle parent, win::Handle menu, win::Handle instance);

// Gives the control the font and has it redraw at once (WM_SETFONT). Ignores
// the result.
void sendFont(win::Handle control, win::Handle font);

// Replaces the window's text (SetWindowTextW); nothing else. Ignores the result.
void setText(win::Handle window, const std::string& text);

// The window's whole current text in UTF-8: "" when it has none or cannot be
// asked; an unpaired surrogate reads as U+FFFD.
std::string getWindowText(win::Handle window);

// Gives the field the keyboard focus and selects its whole text.
void focusField(win::Handle field);

// A message box owned by mainWindow, so modal to it; returns when it is
// closed. Which button closed it is not returned: every box here has one.
void messageBox(const std::string& text, const std::string& caption, win::MessageBoxFlags flags);

// The low 16 bits, and bits 16 to 31, of a message parameter, unsigned.
std::uint32_t loword(std::uintptr_t value);
std::uint32_t hiword(std::uintptr_t value);

// ---- controls and layout (controls.cpp) -----------------------------------------

// The WM_CREATE work, with mainWindow already set: the two fonts, the sixteen
// controls at position and size 0, then their fonts. Nothing is checked: a
// control or font that cannot be made is left 0.
void createControls();

// Whether the window is one of the sixteen controls (0 never is).
bool isControl(win::Handle window);

// Places the sixteen controls for a client area of width x height, each
// raised to at least 760 x 540 (below that the window clips them), then has
// each of them paint itself whole again.
void layout(std::uint32_t width, std::uint32_t height);

// Runs the operation of the button with this id; any other id (an edit's
// notifications, IDCANCEL for Esc) does nothing.
void runCommand(std::uint32_t id);

// The id of the button that Enter presses: the focused button, so Enter on a
// button presses that button, else the send, so Enter in either field sends.
std::uint32_t defaultButtonId(win::Handle focus);

// ---- screen readers (accessibility.cpp) -------------------------------------------
// Through oleacc's annotation service; when it is missing or refuses, each of
// these does nothing.

// Starts COM on this thread (WM_CREATE) and makes the annotation service.
void startAccessibility();
// Gives the control an accessible name other than its text. Once per control.
void nameControl(win::Handle control, const char* name);
// Makes the status line a polite live region, so that its changes are spoken.
void makeStatusLive();
// Marks the asset's button checked and the one marked before plain again,
// telling screen readers of both changes; nothing when it is already marked.
void tellSelectedAsset(std::size_t asset);
// Tells screen readers that the status line has a new text to speak.
void announceStatus();
// Clears the annotations, lets the service go and ends COM on this thread
// (WM_DESTROY, while the controls still exist).
void endAccessibility();

// ---- window procedure (window_proc.cpp) ------------------------------------------

// Routes WM_CREATE, WM_DESTROY, WM_SIZE and WM_COMMAND (a button's id runs its
// operation; any other id does nothing), each returning 0; keeps the keyboard
// focus on a control (WM_ACTIVATE, WM_SETFOCUS) and names the button that
// Enter presses (DM_GETDEFID) for the dialog manager of the message loop;
// every other message goes to DefWindowProcW, whose result it returns.
std::intptr_t wndProc(win::Handle window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam);

// ---- the run (startup.cpp) --------------------------------------------------------

// The whole simulator run: state path and state, window class, main window,
// message loop until the quit message or an error. The loop hands each message
// to the dialog manager first (IsDialogMessageW), so Tab, Shift+Tab, Enter and
// Space work as in any dialog; only what it leaves is translated and
// dispatched. Returns the exit code, always 0, also when the class or the
// window cannot be made (then quietly, with nothing saved).
int runSimulator();
