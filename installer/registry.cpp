// The per-user uninstall entry in the Windows list of installed programs.
#include <algorithm>
#include <iterator>

#include "installer/installer.h"
#include "platform/bound_procs.h"
#include "platform/text.h"

namespace installer {

const char uninstallKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tindlewick";

namespace {

// Where the install went, read back by the uninstall: the folder, and the
// eighth value, the launcher's full path.
const char16_t folderValueName[] = u"InstallLocation";
const char16_t launcherValueName[] = u"LauncherPath";

constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;

// Closes an opened key on every way out of the scope.
struct KeyCloser {
  win::Handle key;
  ~KeyCloser() { win::api::RegCloseKey(key); }
};

// REG_SZ: the text in UTF-16 with one NUL unit, byte count 2 * (units + 1).
// The result is ignored.
void setRegString(win::Handle key, const char16_t* name, const std::string& value) {
  const std::u16string data = text::toUtf16(value);
  // The byte count includes the terminating NUL unit, which c_str() supplies.
  win::api::RegSetValueExW(key, name, 0, win::REG_SZ,
                           reinterpret_cast<const std::uint8_t*>(data.c_str()),
                           static_cast<std::uint32_t>((data.size() + 1) * sizeof(char16_t)));
}

// REG_DWORD: 4 bytes, little-endian. The result is ignored.
void setRegDWORD(win::Handle key, const char16_t* name, std::uint32_t value) {
  const std::uint32_t data = value;  // little-endian on every Windows target
  win::api::RegSetValueExW(key, name, 0, win::REG_DWORD,
                           reinterpret_cast<const std::uint8_t*>(&data),
                           static_cast<std::uint32_t>(sizeof data));
}

}  // namespace

void registerUninstall(const std::string& folder, const std::string& uninstaller, const std::string& launcher) {
  const auto subKey = text::utf16Ptr(uninstallKeyPath);
  win::Handle key = 0;
  std::uint32_t disposition = 0;  // created or opened: either is fine
  const std::int32_t result = win::api::RegCreateKeyExW(
      win::HKEY_CURRENT_USER, subKey.get(), 0, nullptr, REG_OPTION_NON_VOLATILE, win::KEY_WRITE,
      nullptr, &key, &disposition);
  if (result != 0 || key == 0) return;  // not listed; the install goes on regardless
  const KeyCloser closer{key};

  setRegString(key, u"DisplayName", "Tindlewick Testnet");
  setRegString(key, u"DisplayVersion", "1.0.0");
  setRegString(key, u"Publisher", "Tindlewick Testnet Project");
  setRegString(key, folderValueName, folder);
  // Quoted, so a path with spaces still runs as one program.
  setRegString(key, u"UninstallString", "\"" + uninstaller + "\" /uninstall");
  setRegDWORD(key, u"NoModify", 1);
  setRegDWORD(key, u"NoRepair", 1);
  // Where the launcher went: the uninstall removes it from there, whatever
  // APPDATA says by then.
  setRegString(key, launcherValueName, launcher);
}

namespace {

// The uninstall key's REG_SZ value up to its first NUL; "" when it is
// missing, of another type, longer than any path, or cannot be read.
std::string readString(const char16_t* name) {
  const auto subKey = text::utf16Ptr(uninstallKeyPath);
  // Room for the longest path Windows has, and for the NUL the system adds
  // to a text stored without one.
  char16_t buffer[32768 + 1];
  auto bytes = static_cast<std::uint32_t>(sizeof buffer);
  if (win::api::RegGetValueW(win::HKEY_CURRENT_USER, subKey.get(), name, win::RRF_RT_REG_SZ, nullptr, buffer,
                             &bytes) != 0)
    return "";
  const std::u16string_view value(buffer, std::min<std::size_t>(bytes / sizeof(char16_t), std::size(buffer)));
  return text::toUtf8(value.substr(0, value.find(u'\0')));
}

// Opens the uninstall key for reading, and closes it: the system's answer.
std::int32_t openUninstallKey() {
  const auto subKey = text::utf16Ptr(uninstallKeyPath);
  win::Handle key = 0;
  const std::int32_t result =
      win::api::RegOpenKeyExW(win::HKEY_CURRENT_USER, subKey.get(), 0, win::KEY_QUERY_VALUE, &key);
  if (result == 0 && key != 0) win::api::RegCloseKey(key);
  return result;
}

}  // namespace

bool readRegistration(Registration& reg) {
  if (openUninstallKey() != 0) return false;
  reg.folder = readString(folderValueName);
  reg.launcher = readString(launcherValueName);
  return true;
}

bool uninstallKeyExists() {
  // Only "not found" means gone: a key that refuses to be opened is still there.
  return openUninstallKey() != static_cast<std::int32_t>(win::ERROR_FILE_NOT_FOUND);
}

void removeUninstallRegistration() {
  const auto subKey = text::utf16Ptr(uninstallKeyPath);
  win::api::RegDeleteTreeW(win::HKEY_CURRENT_USER, subKey.get());
}

}  // namespace installer
