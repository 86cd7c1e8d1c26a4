// Calls through the bound procedures: checked at the call site when compiled,
// never through a null pointer when run.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "app/window/window.h"
#include "installer/installer.h"
#include "platform/bound_procs.h"
#include "tests/fakes/fake.h"
#include "tests/fakes/fake_registry.h"

namespace {

using win::Handle;

template <typename Proc, typename... Args>
constexpr bool takes = std::is_invocable_v<const Proc&, Args...>;

// What converts in a plain call converts here too: 0 for a handle or a
// number, nullptr for any pointer.
static_assert(takes<decltype(win::api::MessageBoxW), Handle, const char16_t*, const char16_t*,
                    std::uint32_t>);
static_assert(takes<decltype(win::api::MessageBoxW), int, std::nullptr_t, const char16_t*, int>);
static_assert(takes<decltype(win::api::CreateWindowExW), int, const char16_t*, const char16_t*,
                    std::uint32_t, int, int, int, int, Handle, Handle, Handle, std::nullptr_t>);

// A wrong argument fails to compile where the call is made.
// UTF-8 text where Windows wants UTF-16.
static_assert(!takes<decltype(win::api::MessageBoxW), Handle, const char*, const char16_t*,
                     std::uint32_t>);
// An argument missing, or one too many.
static_assert(!takes<decltype(win::api::MessageBoxW), Handle, const char16_t*, const char16_t*>);
static_assert(!takes<decltype(win::api::MoveFileExW), const char16_t*, const char16_t*,
                     std::uint32_t, std::uint32_t>);
// A read-only buffer for Windows to write into.
static_assert(!takes<decltype(win::api::GetWindowTextW), Handle, const char16_t*, std::int32_t>);
// A pointer, or nullptr, where a handle (a number) is due.
static_assert(!takes<decltype(win::api::DeleteObject), const void*>);
static_assert(!takes<decltype(win::api::ShowWindow), std::nullptr_t, std::int32_t>);
// A text object rather than the pointer its get() gives.
static_assert(!takes<decltype(win::api::SetWindowTextW), Handle, std::u16string>);
// Bytes as char rather than as the unsigned bytes the registry takes.
static_assert(!takes<decltype(win::api::RegSetValueExW), Handle, const char16_t*, std::uint32_t,
                     std::uint32_t, const char*, std::uint32_t>);
// A record by value where its address is due.
static_assert(!takes<decltype(win::api::GetMessageW), win::MSG, Handle, std::uint32_t,
                     std::uint32_t>);

class BoundProcs : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
};

TEST_F(BoundProcs, AnUnavailableProcedureEndsTheCallInsteadOfCallingNull) {
  struct Case {
    win::Proc proc;
    const char* name;
    std::function<void()> call;
  };
  char16_t buffer[8] = {};
  win::MSG msg{};
  const Case cases[] = {
      {win::Proc::MessageBoxW, "MessageBoxW", [] { win::api::MessageBoxW(0, u"t", u"c", 0); }},
      {win::Proc::CreateWindowExW, "CreateWindowExW",
       [] { win::api::CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr); }},
      {win::Proc::GetWindowTextW, "GetWindowTextW",
       [&buffer] { win::api::GetWindowTextW(1, buffer, 8); }},
      {win::Proc::GetMessageW, "GetMessageW", [&msg] { win::api::GetMessageW(&msg, 0, 0, 0); }},
      {win::Proc::DeleteObject, "DeleteObject", [] { win::api::DeleteObject(0x20001); }},
      {win::Proc::RegDeleteTreeW, "RegDeleteTreeW",
       [] { win::api::RegDeleteTreeW(win::HKEY_CURRENT_USER, u"Software\\x"); }},
      {win::Proc::MoveFileExW, "MoveFileExW",
       [] { win::api::MoveFileExW(u"C:\\x", nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT); }},
      {win::Proc::FormatMessageW, "FormatMessageW",
       [&buffer] { win::api::FormatMessageW(0x1000, nullptr, 2, 0, buffer, 8, nullptr); }},
      // Called directly, the random sources obey the same rule; randomBytes
      // asks boundProc first and falls back instead (identity tests).
      {win::Proc::ProcessPrng, "ProcessPrng",
       [] {
         std::uint8_t bytes[4];
         win::api::ProcessPrng(bytes, sizeof bytes);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset();
    fake::removeProc(c.proc);
    try {
      c.call();
      ADD_FAILURE() << "the call returned";
    } catch (const fake::Unavailable& u) {
      EXPECT_EQ(u.proc, c.proc);
      EXPECT_EQ(u.name, c.name);
    }
    EXPECT_TRUE(fake::calls.empty()) << "nothing reached any fake";
  }
}

TEST_F(BoundProcs, AnInstallerWithoutMessageBoxEndsBeforeItChangesAnything) {
  const std::string folder = "C:\\Users\\u\\AppData\\Local\\Tindlewick";
  for (const bool uninstalling : {false, true}) {
    SCOPED_TRACE(uninstalling ? "uninstall" : "install");
    fake::reset();
    fake::env["LOCALAPPDATA"] = "C:\\Users\\u\\AppData\\Local";
    fake::env["APPDATA"] = "C:\\Users\\u\\AppData\\Roaming";
    if (uninstalling) fake::putFile(folder + "\\Tindlewick.exe", "MZ");
    const auto before = fake::files;
    fake::removeProc(win::Proc::MessageBoxW);
    EXPECT_THROW(installer::runInstaller(uninstalling ? u"setup.exe /uninstall" : u"setup.exe"),
                 fake::Unavailable);
    EXPECT_EQ(fake::files.size(), before.size());
    EXPECT_EQ(fake::exists(folder + "\\Tindlewick.exe"), uninstalling);
    EXPECT_TRUE(fake::regKeys.empty());
    EXPECT_TRUE(fake::regDeleteTrees.empty());
    EXPECT_TRUE(fake::started.empty());
  }
}

TEST_F(BoundProcs, ASimulatorWithoutCreateWindowEndsWithoutWritingState) {
  fake::env["LOCALAPPDATA"] = "C:\\Users\\u\\AppData\\Local";
  fake::removeProc(win::Proc::CreateWindowExW);
  EXPECT_THROW(runSimulator(), fake::Unavailable);
  EXPECT_GE(fake::callIndex("RegisterClassExW "), 0) << "it got that far";
  EXPECT_TRUE(fake::files.empty());
}

TEST(BoundProcsDeathTest, AProcedureWithNoFakeFailsWithItsName) {
  EXPECT_DEATH(
      {
        fake::setProc(win::Proc::DeleteObject, nullptr);
        win::api::DeleteObject(0x20001);
      },
      "bound procedure DeleteObject has no fake");
}

}  // namespace
