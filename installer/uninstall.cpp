// The uninstall sequence: every removal tried once, none of them reported.
#include "installer/installer.h"
#include "platform/bound_procs.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace installer {

void scheduleDelete(const std::string& path) {
  const auto existing = text::utf16Ptr(path);
  // A NULL new name with this flag means: delete at the next restart.
  win::api::MoveFileExW(existing.get(), static_cast<const char16_t*>(nullptr),
                        win::MOVEFILE_DELAY_UNTIL_REBOOT);
}

void uninstall() {
  InstallPaths p;
  if (!installPaths(p).empty()) return;
  if (messageBox(uninstallQuestionText, uninstallCaption, uninstallQuestionFlags) != win::IDYES)
    return;
  plat::deleteFile(p.app);
  plat::deleteFile(paths::join({p.folder, "state.json"}));
  // The simulator's atomic save writes state.json.tmp first; a crash may leave it.
  plat::deleteFile(paths::join({p.folder, "state.json.tmp"}));
  plat::deleteFile(p.launcher);
  removeUninstallRegistration();
  // The running uninstaller cannot go now; marked before its folder, which
  // Windows removes at the restart only once it is empty.
  scheduleDelete(p.uninstaller);
  scheduleDelete(p.folder);
  messageBox(uninstallDoneText, uninstallCaption, uninstallDoneFlags);
}

}  // namespace installer
