// The simulator's window: controls, fonts, layout, display and window procedure.
// All of it reaches Windows through the bound procedures, so it runs unchanged
// against the fakes in native tests.
#pragma once

#include <cstdint>
#include <string>

#include "app/sandbox/view.h"  // the window defines it
#include "platform/text.h"
#include "platform/win_types.h"

extern win::Handle mainWindow;
extern win::Handle titleLabel, subtitleLabel, btcButton, ethButton, solButton, assetLabel,
    balanceLabel, identityBox, newIdentityButton, recipientEdit, amountEdit, sendButton,
    faucetButton, resetButton, activityBox, statusLabel;
extern win::Handle titleFont, balanceFont;

// Text wrappers. Every text handed to Windows goes through text::utf16Ptr
// (platform/text.h).
win::Handle createWindow(std::uint32_t exStyle, const std::string& className,
                         const std::string& windowName, std::uint32_t style, std::int32_t x,
                         std::int32_t y, std::int32_t width, std::int32_t height,
                         win::Handle parent, win::Handle menu, win::Handle instance);
void sendFont(win::Handle control, win::Handle font);
void setText(win::Handle window, const std::string& text);
std::string getWindowText(win::Handle window);
void messageBox(const std::string& text, const std::string& caption, std::uintptr_t flags);

void createControls();
void layout(std::uint32_t width, std::uint32_t height);

std::uint32_t loword(std::uintptr_t value);
std::uint32_t hiword(std::uintptr_t value);
std::intptr_t wndProc(win::Handle window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam);

// The whole simulator run: state, class, window, message loop. Returns the exit code (0).
int runSimulator();
