// What a screen reader learns from the window beyond the controls' texts:
// the fields' annotated names, the selected asset's state, the status line
// announced; and a window without the annotation service that is otherwise
// the same. Against the fake ole32/oleacc of tests/fakes/fake_accessibility.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fakes/fake_accessibility.h"
#include "tests/unit/simulator_fixture.h"

namespace sim {
namespace {

class ScreenReader : public Simulator {};

constexpr std::int32_t client = -4;  // OBJID_CLIENT
constexpr std::uint32_t stateChange = 0x800A;
constexpr std::uint32_t liveRegionChanged = 0x8019;
const std::string checked = "0x100010";  // STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSABLE

bool isAccessibilityCall(const std::string& call) {
  for (const char* prefix : {"CoInitializeEx ", "CoCreateInstance ", "CoUninitialize", "SetHwndProp",
                             "ClearHwndProps ", "Release ", "NotifyWinEvent "})
    if (call.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST_F(ScreenReader, TheFourFieldsAreNamedOnceWhenTheWindowIsMade) {
  open();
  const struct {
    win::Handle* field;
    const char* name;
  } rows[] = {{&identityBox, "Your test identity"},
              {&recipientEdit, "Recipient"},
              {&amountEdit, "Amount"},
              {&activityBox, "Activity log"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string call = "SetHwndPropStr " + fake::hex(*row.field) + " obj=-4 child=0 name=" + row.name + " -> 0";
    EXPECT_EQ(std::count(fake::calls.begin(), fake::calls.end(), call), 1);
    EXPECT_EQ(fake::annotation(*row.field, "name"), row.name);
  }
  // The twelve others keep their text as their name; nothing else is named.
  EXPECT_EQ(fake::callsStartingWith("SetHwndPropStr ").size(), 4u);
  for (win::Handle* control : controls) {
    const bool field = control == &identityBox || control == &recipientEdit ||
                       control == &amountEdit || control == &activityBox;
    if (!field) {
      EXPECT_EQ(fake::annotation(*control, "name"), "") << fake::hex(*control);
    }
  }
  // On the window's thread, COM started first, all while the window is made.
  const int init = callWith("CoInitializeEx 0x2 -> 0");
  const int service = callWith("CoCreateInstance AccPropServices IAccPropServices ctx=0x1 -> 0");
  const int firstName = callWith("SetHwndPropStr ");
  const int shown = callWith("ShowWindow 0x10001");
  EXPECT_GE(init, 0);
  EXPECT_LT(init, service);
  EXPECT_LT(service, firstName);
  EXPECT_LT(firstName, shown);
  EXPECT_EQ(fake::comStarts, 1);
  EXPECT_EQ(fake::serviceRefs, 1);
}

TEST_F(ScreenReader, TheSelectedAssetButtonIsCheckedAfterEachSelection) {
  open();
  // At start the first asset is selected, and said so.
  EXPECT_EQ(fake::annotation(btcButton, "state"), checked);
  EXPECT_EQ(fake::annotation(ethButton, "state"), "");
  EXPECT_EQ(fake::annotation(solButton, "state"), "");

  const struct {
    std::uintptr_t command;
    win::Handle* nowChecked;
    std::vector<win::Handle*> changed;  // state-change events, in order
  } steps[] = {
      {1002, &ethButton, {&ethButton, &btcButton}},
      {1003, &solButton, {&solButton, &ethButton}},
      {1003, &solButton, {}},  // selected again: nothing changed, nothing told
      {1023, &solButton, {}},  // the faucet changes no selection
      {1001, &btcButton, {&btcButton, &solButton}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    fake::winEvents.clear();
    command(step.command);
    for (win::Handle* button : {&btcButton, &ethButton, &solButton})
      EXPECT_EQ(fake::annotation(*button, "state"), button == step.nowChecked ? checked : "")
          << fake::hex(*button);
    std::vector<fake::WinEvent> expected;
    for (win::Handle* button : step.changed) expected.push_back({stateChange, *button, client, 0});
    std::vector<fake::WinEvent> stateEvents;
    for (const auto& e : fake::winEvents)
      if (e.event == stateChange) stateEvents.push_back(e);
    EXPECT_EQ(stateEvents, expected);
  }
}

TEST_F(ScreenReader, EachStatusChangeIsAnnouncedFromAPoliteLiveRegion) {
  open();
  EXPECT_EQ(fake::annotation(statusLabel, "live"), "1");  // Polite
  type(recipientEdit, "tdtest_alice");
  type(amountEdit, "0.5");
  const struct {
    std::uintptr_t command;
    std::string status;
  } steps[] = {
      {1023, expected::faucetStatus},
      {1002, "Ethereum Sepolia selected"},
      {1001, "Bitcoin Testnet selected"},
      {1022, expected::sendStatus},
      {1011, expected::identityStatus},
      {1024, expected::resetStatus},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.status);
    fake::calls.clear();
    fake::winEvents.clear();
    command(step.command);
    EXPECT_EQ(text(statusLabel), step.status);
    std::vector<fake::WinEvent> live;
    for (const auto& e : fake::winEvents)
      if (e.event == liveRegionChanged) live.push_back(e);
    EXPECT_EQ(live, (std::vector<fake::WinEvent>{{liveRegionChanged, statusLabel, client, 0}}));
    // Told after the new text is in place.
    EXPECT_LT(callWith("SetWindowTextW " + fake::hex(statusLabel)),
              callWith("NotifyWinEvent 0x8019 " + fake::hex(statusLabel)));
  }
  // A refused send leaves the status line, and announces nothing.
  fake::winEvents.clear();
  command(1022);  // the fields were cleared by the send
  EXPECT_EQ(fake::boxes.size(), 1u);
  EXPECT_TRUE(fake::winEvents.empty());
}

// The same run (a faucet, a selection, a send, closing) with the service and
// without it in each way it can be missing: without it, nothing is annotated
// or announced, and every other call is the same as with it.
TEST_F(ScreenReader, WithoutTheServiceTheWindowIsOtherwiseTheSame) {
  const auto run = [] {
    fake::queue = {
        {1, win::MSG{mainHandle, win::WM_COMMAND, 1023, 0, 0, {}, 0}},
        {1, win::MSG{mainHandle, win::WM_COMMAND, 1003, 0, 0, {}, 0}},
        {1, win::MSG{mainHandle, win::WM_CLOSE, 0, 0, 0, {}, 0}},
    };
    EXPECT_EQ(runSimulator(), 0);
    std::vector<std::string> others;
    for (const auto& c : fake::calls)
      if (!isAccessibilityCall(c)) others.push_back(c);
    return others;
  };
  const std::vector<std::string> withService = run();
  EXPECT_FALSE(fake::winEvents.empty());

  const struct {
    const char* what;
    void (*arrange)();
  } cases[] = {
      {"no service", [] { fake::serviceMissing = true; }},
      {"the service refuses every annotation (Wine 8)", [] { fake::serviceAnswer = fake::E_NOTIMPL; }},
      {"COM does not start", [] { fake::comInitResult = static_cast<std::int32_t>(0x8007000Eu); }},
      {"no ole32", [] { fake::removeProc(win::Proc::CoCreateInstance); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.arrange();
    EXPECT_EQ(run(), withService);
    EXPECT_TRUE(fake::annotations.empty() ||
                std::all_of(fake::annotations.begin(), fake::annotations.end(),
                            [](const auto& a) { return a.second.empty(); }));
    EXPECT_TRUE(fake::winEvents.empty());
    EXPECT_EQ(fake::comStarts, 0) << "COM ended as often as it started";
    EXPECT_EQ(fake::serviceRefs, 0);
  }
}

TEST_F(ScreenReader, ClosingTheWindowClearsTheAnnotationsThenEndsCom) {
  open();
  command(1002);
  EXPECT_FALSE(fake::annotations.empty());
  fake::calls.clear();
  wndProc(mainWindow, win::WM_CLOSE, 0, 0);
  for (const auto& [window, properties] : fake::annotations)
    EXPECT_TRUE(properties.empty()) << fake::hex(window);
  EXPECT_EQ(fake::serviceRefs, 0);
  EXPECT_EQ(fake::comStarts, 0);
  // While the controls still exist: before the window and its children go.
  const int lastClear = static_cast<int>(fake::calls.size()) - 1 -
                        static_cast<int>(std::distance(
                            fake::calls.rbegin(),
                            std::find_if(fake::calls.rbegin(), fake::calls.rend(),
                                         [](const std::string& c) { return c.rfind("ClearHwndProps ", 0) == 0; })));
  EXPECT_LT(lastClear, callWith("Release -> 0"));
  EXPECT_LT(callWith("Release -> 0"), callWith("CoUninitialize"));
  EXPECT_LT(callWith("CoUninitialize"), callWith("PostQuitMessage"));
}

}  // namespace
}  // namespace sim
