// The per-user uninstall entry in the Windows list of installed programs.
#include <algorithm>

#include "installer/installer.h"
#include "platform/bound_procs.h"
#include "platform/text.h"

namespace installer {

const char uninstallKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tindlewick";
const char launcherValueName[] = "LauncherPath";

namespace {

constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;

// Closes an opened key on every way out of the scope.
struct KeyCloser {
  win::Handle key;
  ~KeyCloser() { win::api::RegCloseKey(key); }
};

}  // namespace

void setRegString(win::Handle key, const std::string& name, const std::string& value) {
  const std::u16string data = text::toUtf16(value);
  const auto valueName = text::utf16Ptr(name);
  // The byte count includes the terminating NUL unit, which c_str() supplies.
  win::api::RegSetValueExW(key, valueName.get(), 0, win::REG_SZ,
                           reinterpret_cast<const std::uint8_t*>(data.c_str()),
                           static_cast<std::uint32_t>((data.size() + 1) * sizeof(char16_t)));
}

void setRegDWORD(win::Handle key, const std::string& name, std::uint32_t value) {
  const std::uint32_t data = value;  // little-endian on every Windows target
  const auto valueName = text::utf16Ptr(name);
  win::api::RegSetValueExW(key, valueName.get(), 0, win::REG_DWORD,
                           reinterpret_cast<const std::uint8_t*>(&data),
                           static_cast<std::uint32_t>(sizeof data));
}

void registerUninstall(const std::string& folder, const std::string& uninstaller, const std::string& launcher) {
  const auto subKey = text::utf16Ptr(uninstallKeyPath);
  win::Handle key = 0;
  std::uint32_t disposition = 0;  // created or opened: either is fine
  const std::int32_t result = win::api::RegCreateKeyExW(
      win::HKEY_CURRENT_USER, subKey.get(), 0, nullptr, REG_OPTION_NON_VOLATILE, win::KEY_WRITE,
      nullptr, &key, &disposition);
  if (result != 0 || key == 0) return;  // not listed; the install goes on regardless
  const KeyCloser closer{key};

  setRegString(key, "DisplayName", "Tindlewick Testnet");
  setRegString(key, "DisplayVersion", "1.0.0");
  setRegString(key, "Publisher", "Tindlewick Testnet Project");
  setRegString(key, "InstallLocation", folder);
  // Quoted, so a path with spaces still runs as one program.
  setRegString(key, "UninstallString", "\"" + uninstaller + "\" /uninstall");
  setRegDWORD(key, "NoModify", 1);
  setRegDWORD(key, "NoRepair", 1);
  // Where the launcher went: the uninstall removes it from there, whatever
  // APPDATA says by then.
  setRegString(key, launcherValueName, launcher);
}

namespace {

// The longest path Windows has, in bytes with its NUL: nothing longer names
// anything the install made.
constexpr std::uint32_t longestValueBytes = 2 * 32768;

// Opens the uninstall key for reading: the system's answer, key set on success.
std::int32_t openUninstallKey(win::Handle& key) {
  const auto subKey = text::utf16Ptr(uninstallKeyPath);
  key = 0;
  const std::int32_t result =
      win::api::RegOpenKeyExW(win::HKEY_CURRENT_USER, subKey.get(), 0, win::KEY_QUERY_VALUE, &key);
  if (result != 0) key = 0;
  return result;
}

// The REG_SZ value's text up to its first NUL; "" when it is missing, of
// another type, longer than any path, or cannot be read.
std::string readString(win::Handle key, const char* name) {
  const auto valueName = text::utf16Ptr(name);
  // One unit more than asked for: the system adds a NUL the stored text lacks.
  std::u16string buffer(261, u'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto bytes = static_cast<std::uint32_t>((buffer.size() - 1) * sizeof(char16_t));
    const std::int32_t result =
        win::api::RegGetValueW(key, nullptr, valueName.get(), win::RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes);
    if (result == 0) {
      std::u16string_view value(buffer.data(), std::min<std::size_t>(bytes / sizeof(char16_t), buffer.size()));
      return text::toUtf8(value.substr(0, value.find(u'\0')));
    }
    // Too small: the size it needs came back (the value may grow meanwhile).
    if (result != static_cast<std::int32_t>(win::ERROR_MORE_DATA) || bytes > longestValueBytes) return "";
    buffer.assign(bytes / sizeof(char16_t) + 2, u'\0');
  }
  return "";
}

}  // namespace

bool readRegistration(Registration& reg) {
  reg = Registration{};
  win::Handle key = 0;
  if (openUninstallKey(key) != 0 || key == 0) return false;
  const KeyCloser closer{key};
  reg.folder = readString(key, "InstallLocation");
  reg.launcher = readString(key, launcherValueName);
  return true;
}

bool uninstallKeyExists() {
  win::Handle key = 0;
  const std::int32_t result = openUninstallKey(key);
  if (key != 0) win::api::RegCloseKey(key);
  // Only "not found" means gone: a key that refuses to be opened is still there.
  return result != static_cast<std::int32_t>(win::ERROR_FILE_NOT_FOUND);
}

void removeUninstallRegistration() {
  const auto subKey = text::utf16Ptr(uninstallKeyPath);
  win::api::RegDeleteTreeW(win::HKEY_CURRENT_USER, subKey.get());
}

}  // namespace installer
