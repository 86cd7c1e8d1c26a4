// The installer's message boxes: their texts and the one call that shows them.
#include "installer/installer.h"
#include "platform/bound_procs.h"
#include "platform/text.h"

namespace installer {

// Holds the wording of the installer's boxes and converts a text and its caption to UTF-16 for one
// blocking MessageBoxW call, whose result the caller acts on.
const char setupCaption[] = "Tindlewick Setup";
const char uninstallCaption[] = "Uninstall Tindlewick";

const char installQuestionText[] =
    "Install Tindlewick Testnet for the current Windows user?\n\n"
    "Tindlewick is a testnet-only wallet-flow simulator. It uses local mock balances, accepts only "
    "Tindlewick test identities, makes no network requests, installs no bundled software, and does "
    "not request administrator rights.";

const char installFailureText[] = "Tindlewick could not be installed.\n\n";

// install shows this before it calls startProcess, so a start that fails still brings up the
// failure box afterwards.
const char installSuccessText[] =
    "Tindlewick Testnet was installed for the current Windows user.\n\n"
    "It is a local wallet-flow simulator. It does not store real cryptocurrency, private keys, or "
    "seed phrases and it does not broadcast blockchain transactions.\n\n"
    "It will open now.";

const char uninstallQuestionText[] =
    "Remove Tindlewick Testnet and its local sandbox state from this Windows user?\n\n"
    "This deletes only local test identities, mock balances, and activity.";

const char uninstallDoneText[] = "Tindlewick Testnet was removed.";

// Retry and Cancel are the buttons MB_RETRYCANCEL gives in uninstallRunningFlags; change the
// wording and the flags together.
const char uninstallRunningText[] =
    "Tindlewick Testnet is still running.\n\n"
    "Close it, then choose Retry. Choose Cancel to keep it installed.";

const char uninstallLeftText[] = "Tindlewick Testnet was removed, except for:\n\n";

// A box that cannot be shown returns 0, which runInstaller's comparison with IDYES takes as a
// refusal, so nothing is installed.
std::int32_t messageBox(const std::string& text, const std::string& caption,
                        win::MessageBoxFlags flags) {
  // Named locals keep both converted texts alive until the box closes, since MessageBoxW receives
  // only bare pointers.
  const auto body = text::utf16Ptr(text);
  const auto title = text::utf16Ptr(caption);
  // No owner: the installer has no window of its own.
  return win::api::MessageBoxW(0, body.get(), title.get(), flags);
}

}  // namespace installer
