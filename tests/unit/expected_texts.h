// The texts a user sees, as the tests expect them: written here by hand from
// what the user is promised, never taken from the product's own constants, so
// a wrong product text still fails a test.
#pragma once

#include <string>

namespace expected {

// ---- the simulator ---------------------------------------------------------------

// The send's refusals, in a warning box captioned refusalCaption.
inline const std::string recipientRefusal =
    "Enter a Tindlewick test identity beginning with tdtest_.\n\n"
    "Real blockchain addresses are intentionally not accepted.";
inline const std::string amountRefusal = "Enter a valid positive test amount.";
inline const std::string balanceRefusal =
    "The local test balance is too low for this simulated transfer.";
inline const std::string refusalCaption = "Tindlewick Testnet";

// The status line.
inline const std::string readyStatus = "Local sandbox ready";
inline const std::string sendStatus = "Test transaction added locally \u2014 nothing was broadcast";
inline const std::string faucetStatus = "Test funds added locally";
inline const std::string resetStatus = "Sandbox reset";
inline const std::string identityStatus = "New local test identity created";

// The log: a fresh sandbox's two lines, and a new identity's line (without
// its time stamp).
inline const std::string defaultTop =
    "Sandbox created \u2014 no real funds or private keys are used.";
inline const std::string defaultBottom = "Local test balances loaded.";
inline const std::string identityLine = "Generated a new local Tindlewick test identity";

// ---- the installer ---------------------------------------------------------------

}  // namespace expected
