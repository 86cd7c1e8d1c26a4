// The texts a user sees, as the tests expect them: written here by hand from
// what the user is promised, never taken from the product's own constants, so
// a wrong product text still fails a test.
#pragma once

#include <cstdint>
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

// Captions.
inline const std::string setupCaption = "Tindlewick Setup";
inline const std::string uninstallCaption = "Uninstall Tindlewick";

// The install's boxes.
inline const std::string installQuestion =
    "Install Tindlewick Testnet for the current Windows user?\n\nTindlewick is a testnet-only "
    "wallet-flow simulator. It uses local mock balances, accepts only Tindlewick test identities, "
    "makes no network requests, installs no bundled software, and does not request administrator "
    "rights.";
inline const std::string installSuccess =
    "Tindlewick Testnet was installed for the current Windows user.\n\nIt is a local wallet-flow "
    "simulator. It does not store real cryptocurrency, private keys, or seed phrases and it does not "
    "broadcast blockchain transactions.\n\nIt will open now.";
// The failure box: this, then the error's text.
inline const std::string installFailurePrefix = "Tindlewick could not be installed.\n\n";

// The uninstall's boxes.
inline const std::string uninstallQuestion =
    "Remove Tindlewick Testnet and its local sandbox state from this Windows user?\n\nThis deletes "
    "only local test identities, mock balances, and activity.";
inline const std::string uninstallDone = "Tindlewick Testnet was removed.";
inline const std::string uninstallRunning =
    "Tindlewick Testnet is still running.\n\nClose it, then choose Retry. Choose Cancel to keep it installed.";
// The last box when something stays: this, then the paths left, one a line.
inline const std::string uninstallLeftPrefix = "Tindlewick Testnet was removed, except for:\n\n";

// The boxes' flags: buttons and icon, as MessageBoxW takes them.
constexpr std::uint32_t installQuestionFlags = 0x44;    // Yes/No, information
constexpr std::uint32_t installFailureFlags = 0x30;     // OK, warning
constexpr std::uint32_t installSuccessFlags = 0x40;     // OK, information
constexpr std::uint32_t uninstallQuestionFlags = 0x34;  // Yes/No, warning
constexpr std::uint32_t uninstallDoneFlags = 0x40;      // OK, information
constexpr std::uint32_t uninstallRunningFlags = 0x35;   // Retry/Cancel, warning
constexpr std::uint32_t uninstallLeftFlags = 0x30;      // OK, warning

// The failure text of a layout without its two variables.
inline const std::string layoutUnavailable = "Windows app data folders are unavailable";

}  // namespace expected
