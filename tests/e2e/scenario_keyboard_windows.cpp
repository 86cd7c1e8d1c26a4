// The simulator from the keyboard alone: focus at start, Tab and Shift+Tab
// through the nine tab stops, Enter to send, Space and Enter on buttons, the
// focus after a refusal, Esc, and Alt+F4.
//
// The keys are real input: SendInput, which Wine queues as hardware input for
// the foreground window's thread, so each key takes the way a typed one takes
// (GetMessageW, the dialog manager, TranslateMessage, the focused control).
// Posted messages would skip exactly what is tested here: the loop's dialog
// manager sees a posted WM_KEYDOWN too, but never the focus that a real key
// finds. Input is taken after posted messages, so sync() says nothing about
// it: every check waits (bounded) for the state the key must bring.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

#include <functional>

namespace e2e {

namespace {

constexpr DWORD kKeyWaitMs = 60000;   // a hang guard: each wait ends when the key has acted

bool waitFor(const std::function<bool()>& done, DWORD ms = kKeyWaitMs) {
  DWORD t0 = GetTickCount();
  while (!done()) {
    if (GetTickCount() - t0 >= ms) return false;
    Sleep(10);
  }
  return true;
}

INPUT keyInput(WORD vk, bool up, WORD unicode = 0) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = unicode;
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (unicode ? KEYEVENTF_UNICODE : 0);
  return in;
}

// One key, pressed and let go, with Shift or Alt held around it when asked.
void tap(WORD vk, WORD modifier = 0) {
  std::vector<INPUT> in;
  if (modifier) in.push_back(keyInput(modifier, false));
  in.push_back(keyInput(vk, false));
  in.push_back(keyInput(vk, true));
  if (modifier) in.push_back(keyInput(modifier, true));
  SendInput((UINT)in.size(), in.data(), sizeof(INPUT));
}

// Characters as typed text (each a key of its own, KEYEVENTF_UNICODE).
void typeText(const std::wstring& s) {
  std::vector<INPUT> in;
  for (wchar_t c : s) {
    in.push_back(keyInput(0, false, c));
    in.push_back(keyInput(0, true, c));
  }
  SendInput((UINT)in.size(), in.data(), sizeof(INPUT));
}

HWND focusOf(HWND w) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// The field's selection as "from-to".
std::string selection(HWND field) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(field, EM_GETSEL, 0, 0, SMTO_NORMAL, 5000, &r);
  return std::to_string(LOWORD(r)) + "-" + std::to_string(HIWORD(r));
}

std::string wholeText(HWND field) { return "0-" + std::to_string(getText(field).size()); }

struct Keyboard {
  HWND w;
  std::vector<Child> kids;
  HWND at(Ctl c) const { return kids[c].hwnd; }
  std::string nameOf(HWND h) const {
    for (size_t i = 0; i < kids.size(); ++i)
      if (kids[i].hwnd == h) return kControls[i].name;
    return h == w ? "the main window" : h ? "another window" : "nothing";
  }
  bool focusIs(Ctl c, DWORD ms = kKeyWaitMs) const {
    return waitFor([&] { return focusOf(w) == at(c); }, ms);
  }
  std::string focusName() const { return nameOf(focusOf(w)); }
  bool textIs(Ctl c, const std::wstring& want) const {
    return waitFor([&] { return getText(at(c)) == want; });
  }
};

}  // namespace

void scenarioKeyboard() {
  Profile p = makeProfile(L"keyboard", L"AppData", false);
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(ctx.appExe, p.env, sim, w), "the window opens")) return;
  Keyboard k{w, children(w)};
  if (!check(k.kids.size() == kControlCount, "the controls are there")) return;

  check(k.focusIs(kRecipient, kWaitMs), "at start the focus is in recipientEdit", "it is on " + k.focusName());
  checkEq(selection(k.at(kRecipient)), wholeText(k.at(kRecipient)), "at start its whole text is selected");
  // The keys go to the foreground window; the simulator took it as it opened.
  if (!check(GetForegroundWindow() == w, "the window is in the foreground")) return;
  screenshot("keyboard-focused-field", w);

  // A send without the mouse: identity, Tab, amount, Enter.
  typeText(L"tdtest_keys");
  check(k.textIs(kRecipient, L"tdtest_keys"), "typing replaces the recipient's starting text",
        "\"" + utf8(getText(k.at(kRecipient))) + "\"");
  tap(VK_TAB);
  check(k.focusIs(kAmount), "Tab moves to amountEdit", "on " + k.focusName());
  checkEq(selection(k.at(kAmount)), wholeText(k.at(kAmount)), "tabbing into amountEdit selects its text");
  typeText(L"0.5");
  check(k.textIs(kAmount, L"0.5"), "typing replaces \"Amount\"", "\"" + utf8(getText(k.at(kAmount))) + "\"");
  tap(VK_RETURN);
  check(k.textIs(kBalance, L"0.75 tBTC"), "Enter in amountEdit sends: the balance falls",
        utf8(getText(k.at(kBalance))));
  std::wstring log = getText(k.at(kActivity));
  check(log.size() > 10 && log.compare(10, 41, L"Simulated send: 0.5 tBTC to tdtest_keys\r\n") == 0,
        "Enter in amountEdit sends: the activity log has it", visible(log.substr(0, 60)));
  check(getText(k.at(kRecipient)).empty() && getText(k.at(kAmount)).empty() && !anyBox(sim.pid),
        "Enter in amountEdit sends: the fields are cleared, no box");

  // Nine tab stops in creation order, wrapping; Shift+Tab the other way.
  const Ctl forward[] = {kSend, kFaucet, kReset, kBtc, kEth, kSol, kNewIdentity, kRecipient, kAmount};
  std::string path;
  bool inOrder = k.focusIs(kAmount);
  for (Ctl c : forward) {
    tap(VK_TAB);
    inOrder = inOrder && k.focusIs(c);
    path += std::string(path.empty() ? "" : ", ") + k.focusName();
  }
  check(inOrder, "nine Tabs pass every tab stop once and come back to amountEdit", path);
  path.clear();
  bool backwards = true;
  for (int i = 7; i >= -1; --i) {
    tap(VK_TAB, VK_SHIFT);
    backwards = backwards && k.focusIs(i >= 0 ? forward[i] : kAmount);
    path += std::string(path.empty() ? "" : ", ") + k.focusName();
  }
  check(backwards, "nine Shift+Tabs go the other way round", path);

  // Enter with a bad amount: the amount box; after it the focus is in amountEdit.
  tap(VK_TAB, VK_SHIFT);
  typeText(L"tdtest_keys");
  tap(VK_TAB);
  typeText(L"lots");
  check(k.textIs(kAmount, L"lots"), "a bad amount typed");
  tap(VK_RETURN);
  Box b;
  if (check(waitBox(sim.pid, b), "Enter with a bad amount shows a box")) {
    checkEq(b.text, L"Enter a valid positive test amount.", "the box is the amount box");
    screenshot("keyboard-amount-box", b.hwnd);
    tap(VK_RETURN);  // the box's own OK, from the keyboard too
    check(waitFor([&] { return !IsWindow(b.hwnd) || !IsWindowVisible(b.hwnd); }, kWaitMs), "Enter closes the box");
    check(k.focusIs(kAmount), "after the box the focus is in amountEdit", "on " + k.focusName());
    checkEq(selection(k.at(kAmount)), "0-4", "after the box its text is selected");
    typeText(L"0.25");
    check(k.textIs(kAmount, L"0.25"), "typing then replaces the amount", utf8(getText(k.at(kAmount))));
  }

  // Space on a focused asset button selects it; so does Enter on one.
  for (int i = 0; i < 4; ++i) tap(VK_TAB);   // send, faucet, reset, BTC
  check(k.focusIs(kBtc), "Tab reaches the first asset button", "on " + k.focusName());
  tap(VK_TAB);
  check(k.focusIs(kEth), "and the second", "on " + k.focusName());
  const Asset& second = kAssets[1];
  tap(VK_SPACE);
  check(k.textIs(kStatus, wide(std::string(second.name) + " selected")) &&
            getText(k.at(kAsset)) == assetCaption(second),
        "Space on a focused asset button selects that asset", utf8(getText(k.at(kStatus))));
  tap(VK_TAB);
  const Asset& third = kAssets[2];
  tap(VK_RETURN);
  check(k.textIs(kStatus, wide(std::string(third.name) + " selected")) && !anyBox(sim.pid),
        "Enter on a focused asset button presses that button, not the send", utf8(getText(k.at(kStatus))));
  check(getText(k.at(kAmount)) == L"0.25", "the send did not run");

  // Another program's window comes to the front and goes again (as Alt+Tab
  // away and back): the focus comes back to the button that had it.
  HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_POPUP | WS_VISIBLE, 40, 40, 200, 80, nullptr,
                               nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  check(waitFor([&] { return focusOf(w) != k.at(kSol); }), "another window in front takes the focus away");
  SetForegroundWindow(w);
  check(k.focusIs(kSol), "back in front, the focus is on the button again", "on " + k.focusName());
  DestroyWindow(other);

  // Esc is no command: nothing changes, the window stays.
  auto before = children(w);
  tap(VK_ESCAPE);
  Sleep(300);
  auto after = children(w);
  bool same = before.size() == after.size();
  for (size_t i = 0; same && i < before.size(); ++i) same = before[i].text == after[i].text;
  check(same && IsWindowVisible(w) && !anyBox(sim.pid) && running(sim), "Esc does nothing");

  // Alt+F4 keeps its way out: the window closes, the state is saved.
  tap(VK_F4, VK_MENU);
  DWORD code = 1;
  check(waitExit(sim, kWaitMs, code) && code == 0, "Alt+F4 closes the window, exit code 0",
        "exit code " + std::to_string(code));
  std::string file;
  check(readBytes(p.stateFile, file) && file.find("Simulated send: 0.5 tBTC to tdtest_keys") != std::string::npos,
        "Alt+F4 saved the state with the keyboard's send");
}

}  // namespace e2e
