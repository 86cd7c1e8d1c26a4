// The window's side of what the sandbox reads and shows (app/sandbox/view.h):
// the two send fields, the refusal box and the status line. The display
// refresh is in display.cpp.
#include "app/sandbox/view.h"
#include "app/window/window.h"

namespace {
const char* const refusalCaption = "Tindlewick Testnet";
// cppcheck-suppress badBitmaskCheck ; MB_OK is 0, named to say which buttons
constexpr win::MessageBoxFlags refusalFlags = win::MB_OK | win::MB_ICONWARNING;
static_assert(refusalFlags == 0x30);
}  // namespace

std::string recipientText() { return getWindowText(recipientEdit); }

std::string amountText() { return getWindowText(amountEdit); }

void clearSendFields() {
  setText(recipientEdit, "");
  setText(amountEdit, "");
}

void showRefusal(const std::string& reason, SendField fault) {
  messageBox(reason, refusalCaption, refusalFlags);
  // Closing the box gave the focus back to wherever it was (often the send
  // button); the user's next keys belong in the field to correct.
  focusField(fault == SendField::Recipient ? recipientEdit : amountEdit);
}

void setStatus(const std::string& text) {
  setText(statusLabel, text);
  announceStatus();
}
