// The window as the sandbox sees it: the few things its operations read from
// the screen and show on it. The sandbox declares them and the window defines
// them (app/window/), so the sandbox needs nothing of the window to build; its
// own tests link a recording stand-in instead. None of them reports a failure:
// a Windows call that fails changes nothing visible.
#pragma once

#include <string>

// The recipient field's whole current text, as typed ("" when empty).
std::string recipientText();

// The amount field's whole current text, as typed ("" when empty).
std::string amountText();

// Empties the recipient field, then the amount field.
void clearSendFields();

// The send field that a refusal is about.
enum class SendField { Recipient, Amount };

// Refused input: a modal warning box, owned by the window, with the reason as
// its text. Returns when the user has closed it, with the keyboard focus in
// the field at fault and its whole text selected, so typing replaces it.
void showRefusal(const std::string& reason, SendField fault);

// Shows everything that depends on state and selectedAsset: the asset's
// caption, its balance, the identity, the faucet button's caption, and last
// the activity box (updateActivity).
void updateUI();

// Shows the activity log in its box, newest line on top.
void updateActivity();

// Replaces the status line's text.
void setStatus(const std::string& text);
