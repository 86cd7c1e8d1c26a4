// A recording stand-in for the window the sandbox shows itself in
// (app/sandbox/view.h), linked only into the sandbox's own tests. Each call
// appends a line to fake::calls, so its order against the saves
// ("writeFile ...") shows; fake::reset() restores the fields below.
//
// Call-log lines:
//   "view recipientText"   "view amountText"   "view clearSendFields"
//   "view showRefusal <recipient|amount> <reason>"   "view updateUI"   "view updateActivity"
//   "view setStatus <text>"
#pragma once

#include <string>
#include <vector>

namespace view {

// The two send fields: what the user typed. They start with the window's own
// initial texts; clearSendFields empties both.
extern std::string recipient;
extern std::string amount;
// The status line's last text; "" until setStatus.
extern std::string status;

// The lines of fake::calls that this stand-in wrote, in order.
std::vector<std::string> calls();

}  // namespace view
