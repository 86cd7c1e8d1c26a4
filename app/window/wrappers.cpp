// The small doors through which the window passes text to and from Windows.
#include <vector>

#include "app/window/window.h"
#include "platform/bound_procs.h"

win::Handle createWindow(std::uint32_t exStyle, const std::string& className,
                         const std::string& windowName, std::uint32_t style, std::int32_t x,
                         std::int32_t y, std::int32_t width, std::int32_t height,
                         win::Handle parent, win::Handle menu, win::Handle instance) {
  const auto cls = text::utf16Ptr(className);
  const auto title = text::utf16Ptr(windowName);
  return win::api::CreateWindowExW(exStyle, cls.get(), title.get(), style, x, y, width, height,
                                   parent, menu, instance, nullptr);
}

void sendFont(win::Handle control, win::Handle font) {
  // lParam 1: redraw the control with its new font at once.
  win::api::SendMessageW(control, win::WM_SETFONT, font, 1);
}

void setText(win::Handle window, const std::string& text) {
  win::api::SetWindowTextW(window, text::utf16Ptr(text).get());
}

std::string getWindowText(win::Handle window) {
  // A failed length query also reports 0: both read as empty text.
  const std::int32_t n = win::api::GetWindowTextLengthW(window);
  if (n <= 0) return {};
  std::vector<char16_t> buffer(static_cast<std::size_t>(n) + 1, u'\0');
  win::api::GetWindowTextW(window, buffer.data(), n + 1);
  std::u16string_view units(buffer.data(), buffer.size());
  units = units.substr(0, units.find(u'\0'));
  return text::toUtf8(units);
}

void focusField(win::Handle field) {
  win::api::SetFocus(field);
  // From the first character to the end (-1): typing replaces the whole text.
  win::api::SendMessageW(field, win::EM_SETSEL, 0, -1);
}

void messageBox(const std::string& text, const std::string& caption, win::MessageBoxFlags flags) {
  const auto body = text::utf16Ptr(text);
  const auto title = text::utf16Ptr(caption);
  win::api::MessageBoxW(mainWindow, body.get(), title.get(), flags);
}

std::uint32_t loword(std::uintptr_t value) { return static_cast<std::uint32_t>(value & 0xFFFF); }

std::uint32_t hiword(std::uintptr_t value) {
  return static_cast<std::uint32_t>((value >> 16) & 0xFFFF);
}
