// The simulator's window: its controls and layout, and every button driven
// the way a user drives it.
#include "tests/e2e/scenarios_windows.h"
#include "tests/e2e/simulator_windows.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <set>

namespace e2e {

namespace {

std::string rectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top) + ")";
}

// Works on its own copy of the string, so the caller's text keeps its case.
std::wstring upper(std::wstring s) {
  for (auto& c : s) c = (wchar_t)std::towupper(c);
  return s;
}

// Pairs each child window with its table entry by position, so children must come in the order of
// kControls. The loop stops at the shorter of the two lists, and a wrong count still fails the
// check at the end. Every misplaced control is gathered into one message instead of stopping at
// the first.
void checkLayout(HWND w, const std::string& what) {
  RECT c = clientRect(w);
  auto kids = children(w);
  std::string wrong;
  for (int i = 0; i < kControlCount && i < (int)kids.size(); ++i) {
    RECT want = expectedRect(Ctl(i), c.right, c.bottom);
    if (!EqualRect(&want, &kids[i].rect))
      wrong += std::string(wrong.empty() ? "" : "; ") + kControls[i].name + " at " + rectText(kids[i].rect) + ", want " +
               rectText(want);
  }
  check(kids.size() == kControlCount && wrong.empty(),
        what + ": layout for client " + std::to_string(c.right) + "x" + std::to_string(c.bottom), wrong);
}

// A snapshot of every control's text, indexed by the same control constants as the table. Two
// snapshots compared with == show whether an action changed anything in the window.
std::vector<std::wstring> texts(HWND w) {
  std::vector<std::wstring> t;
  for (const auto& k : children(w)) t.push_back(k.text);
  return t;
}

// Lists the children afresh on each call, so the text is current. A missing control gives a marker
// text that fails a comparison instead of an out-of-range read.
std::wstring text(HWND w, int control) {
  auto kids = children(w);
  return control < (int)kids.size() ? kids[control].text : L"(no control)";
}

HWND control(HWND w, int c) {
  auto kids = children(w);
  return c < (int)kids.size() ? kids[c].hwnd : nullptr;
}

// The newest activity line, without its time; "" when it has no time prefix.
std::wstring topMessage(HWND w, std::wstring* time = nullptr) {
  std::wstring a = text(w, kActivity);
  // With no line break, find returns npos and substr takes the whole text, so a single line works
  // too.
  std::wstring first = a.substr(0, a.find(L"\r\n"));
  // The expected shape is eight characters of time, two spaces, then the message: "12:34:56  Text"
  // gives "12:34:56" and "Text". The length must exceed 10, so a time with no message after it
  // counts as untimed.
  bool timed = first.size() > 10 && first[2] == L':' && first[5] == L':' && first.substr(8, 2) == L"  ";
  for (int i : {0, 1, 3, 4, 6, 7}) timed = timed && first.size() > 8 && iswdigit(first[i]);
  if (time) *time = timed ? first.substr(0, 8) : L"";
  return timed ? first.substr(10) : L"";
}

// Counts separators plus one: "a\r\nb" is 2 lines, the empty text is 0, and a trailing line break
// counts the empty line after it.
size_t lineCount(const std::wstring& s) {
  if (s.empty()) return 0;
  size_t n = 1;
  for (size_t k = s.find(L"\r\n"); k != std::wstring::npos; k = s.find(L"\r\n", k + 2)) ++n;
  return n;
}


// Dark pixels (the text) in the control's rectangle as the screen shows it
// now: a blank band has none. Read without asking the window to paint first.
int darkPixels(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // A null or vanished control leaves the rectangle all zero, which ends here as no dark pixels.
  if (w <= 0 || h <= 0) return 0;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down. At 32 bits per pixel its rows carry no padding,
  // so the loop below can walk it as one flat array of w * h values.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  int dark = 0;
  if (bmp && bits) {
    HGDIOBJ old = SelectObject(mem, bmp);
    // Copies from the screen, not from the window's own device context, so whatever is on screen
    // in that rectangle is what gets counted.
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GDI may batch drawing calls. The copy must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    const auto* px = static_cast<const DWORD*>(bits);
    for (int i = 0; i < w * h; ++i) {
      const DWORD c = px[i];
      // Dark means the three colour channels average below 96: a grey of 80 sums to 240 and
      // counts, a grey of 96 sums to 288 and does not.
      if (((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) < 3 * 96) ++dark;
    }
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(mem, old);
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return dark;
}

// Whether the status line shows its text after a change of size. An unfixed
// window never paints it (until its text next changes), so the wait is only
// a hang guard, far above a loaded machine's time to paint.
constexpr DWORD kPaintHangGuardMs = 60000;
// Polls every 50 ms until more than 20 dark pixels appear, looking at least once. The last count
// stays in dark, so the caller can report it on failure as well.
bool statusPainted(HWND w, int& dark) {
  HWND status = control(w, kStatus);
  DWORD t0 = GetTickCount();
  do {
    dark = darkPixels(status);
    if (dark > 20) return true;
    // The elapsed time in the loop condition is an unsigned difference, which stays right even
    // when the tick count wraps round to 0.
    Sleep(50);
  } while (GetTickCount() - t0 < kPaintHangGuardMs);
  line("# window: hang guard: the status line still unpainted after " + std::to_string(kPaintHangGuardMs / 1000) + " s");
  return false;
}

// The frame's bottom-right corner dragged with the mouse (SendInput), by dx, dy.
void dragCorner(HWND w, int dx, int dy) {
  RECT r = windowRect(w);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Moves the real mouse pointer, with button flags if given. Absolute mouse input spans 0 to
  // 65535 across the primary screen whatever its resolution: on a screen 1920 wide, x = 1919
  // becomes 65535. The LL suffix keeps the product from overflowing 32 bits.
  auto at = [&](int x, int y, DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = (LONG)((x * 65535LL) / (sw - 1));
    in.mi.dy = (LONG)((y * 65535LL) / (sh - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    SendInput(1, &in, sizeof(in));
    // Gives the window time to take in each event before the next one arrives.
    Sleep(100);
  };
  // A window rectangle's right and bottom edges lie just outside it, so two pixels back lands on
  // the sizing corner.
  const int x = r.right - 2, y = r.bottom - 2;
  at(x, y, 0);
  at(x, y, MOUSEEVENTF_LEFTDOWN);
  // Moves in quarters, each reckoned from the starting point so that rounding does not add up: a
  // dx of 120 goes through 30, 60, 90 and 120.
  for (int step = 1; step <= 4; ++step) at(x + dx * step / 4, y + dy * step / 4, 0);
  at(x + dx, y + dy, MOUSEEVENTF_LEFTUP);
}


// The clipboard's text, "" when it holds none.
std::wstring clipboardText() {
  std::wstring t;
  // A clipboard that cannot be opened also gives the empty text.
  if (!OpenClipboard(nullptr)) return t;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      // Copied while the memory is locked, because the pointer is not valid after the unlock.
      t = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return t;
}

// A message to another process's control, bounded like every wait.
void send(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  // Waits at most 5 seconds, so a hung window cannot stall the run. The reply is dropped; callers
  // judge by the text that results.
  DWORD_PTR r = 0;
  SendMessageTimeoutW(w, msg, wp, lp, SMTO_NORMAL, 5000, &r);
}

// Balances as a user meets them: plain doubles, compared exactly, shown to
// eight significant digits. Two sends of 0.1 from 1.25 show 1.05 but hold a
// hair less, so a send of the 1.05 shown is refused; three faucet presses
// from 1.25 show 1.55 but hold a hair more, so a send of it leaves a
// remainder. The recipients are the two a new user can take: the wallet's
// own identity, copied from its box and pasted, and a made-up tdtest_ name.
void exactBalances() {
  Profile p = makeProfile(L"operations-exact", L"AppData", false);
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(ctx.appExe, p.env, sim, w), "exact balances: the window opens")) return;
  const std::wstring sent = L"Test transaction added locally \u2014 nothing was broadcast";
  const std::wstring friendName = L"tdtest_friend";

  // The read-only identity box: its text selected and copied, then pasted
  // over the recipient field's text.
  const std::wstring own = text(w, kIdentity);
  // Emptied first, so the text found afterwards can only come from the copy and not from an
  // earlier one.
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  // The range 0 to -1 selects all of an edit control's text.
  send(control(w, kIdentity), EM_SETSEL, 0, -1);
  send(control(w, kIdentity), WM_COPY);
  checkEq(clipboardText(), own, "exact balances: the identity is selected and copied from its box");
  // With everything selected, the paste replaces the field's old text instead of being inserted
  // into it.
  send(control(w, kRecipient), EM_SETSEL, 0, -1);
  send(control(w, kRecipient), WM_PASTE);
  checkEq(text(w, kRecipient), own, "exact balances: pasted as the recipient");

  struct Step {
    const wchar_t* recipient;   // nullptr: as it stands (the pasted identity)
    const wchar_t* amount;      // nullptr: the balance as shown, without its symbol
    int faucetFirst;            // presses after a reset, before the send
    const wchar_t* shownBefore;
    bool refused;
    const wchar_t* shownAfter;
  };
  // The rows run in order, and each starts from the balance the one before left. The last row
  // resets to 1.25 first. Its remainder, 2.220446e-16, is 2 to the power -52, the gap between
  // neighbouring doubles from 1 to 2.
  const Step steps[] = {
      {nullptr, L"0.1", 0, L"1.25 tBTC", false, L"1.15 tBTC"},
      {friendName.c_str(), L"0.1", 0, L"1.15 tBTC", false, L"1.05 tBTC"},
      {friendName.c_str(), L"1.05", 0, L"1.05 tBTC", true, L"1.05 tBTC"},
      {friendName.c_str(), nullptr, 3, L"1.55 tBTC", false, L"2.220446e-16 tBTC"},
  };
  for (const auto& s : steps) {
    // A reset comes only with faucet presses; a row with 0 carries on from the current balance.
    if (s.faucetFirst) press(w, kReset);
    for (int i = 0; i < s.faucetFirst; ++i) press(w, kFaucet);
    const std::wstring shown = text(w, kBalance);
    // Cuts at the first space: "1.55 tBTC" gives "1.55", the rounded figure a user would read and
    // type.
    const std::wstring amount = s.amount ? s.amount : shown.substr(0, shown.find(L' '));
    const std::wstring to = s.recipient ? s.recipient : own;
    const std::string what = "exact balances: " + utf8(shown) + ", send " + utf8(amount) + " to " +
                             (s.recipient ? utf8(to) : std::string("the own identity"));
    checkEq(shown, s.shownBefore, what + ": the balance shown before");
    if (s.recipient) setText(control(w, kRecipient), to);
    setText(control(w, kAmount), amount);
    // Read before the press, since a refused send must leave this very text in place.
    const std::wstring statusBefore = text(w, kStatus);
    press(w, kSend);
    Box b;
    // Waits for a box only where one is due. For a send that should pass, a box that is found is
    // still answered below, so it cannot block the next row.
    const bool boxed = s.refused ? waitBox(sim.pid, b) : findBox(sim.pid, b);
    if (boxed) {
      answer(b, IDOK);
      sync(w);
    }
    const std::wstring status = text(w, kStatus), top = topMessage(w);
    const std::string seenText = (boxed ? "box \"" + visible(b.text) + "\"; " : "no box; ") + "status \"" +
                                 utf8(status) + "\"; top line \"" + utf8(top) + "\"";
    if (s.refused)
      check(boxed && b.text == L"The local test balance is too low for this simulated transfer." &&
                status == statusBefore,
            what + ": refused as too low; the status line still tells of the last action", seenText);
    else
      check(!boxed && top == L"Simulated send: " + amount + L" tBTC to " + to && status == sent,
            what + ": sent and logged", seenText);
    // Checked for refused rows as well, where the shown balance must not have moved.
    checkEq(text(w, kBalance), s.shownAfter, what + ": the balance shown after");
  }
  DWORD code = 0;
  check(closeSim(w, sim, code) && code == 0, "exact balances: closing ends the process with 0");
}

}  // namespace

// Checks the window as it first opens, then its layout at one size after another, and last the
// state file. The file checks depend on no button being pressed: the file must be absent until the
// close and present after it.
void scenarioWindow() {
  Profile p = makeProfile(L"window", L"AppData", false);
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(ctx.appExe, p.env, sim, w), "the window opens")) return;
  screenshot("simulator", w);
  std::wstring title;
  {
    wchar_t buf[256];
    int n = GetWindowTextW(w, buf, 256);
    // A failed read returns 0 and gives an empty title, which then fails the comparison.
    title.assign(buf, n > 0 ? n : 0);
  }
  checkEq(title, kSimTitle, "title");
  RECT r = windowRect(w);
  check(r.right - r.left == 900 && r.bottom - r.top == 640, "outer size 900x640",
        "is " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
  DWORD style = (DWORD)GetWindowLongW(w, GWL_STYLE);
  // The mask is WS_VISIBLE together with WS_OVERLAPPEDWINDOW. All of its bits must be set, while
  // other style bits are ignored.
  check((style & 0x10CF0000) == 0x10CF0000, "overlapped, visible window style", "style " + std::to_string(style));

  auto kids = children(w);
  // Stops here on a wrong count, because the code below indexes the list by control constants
  // without a bounds check.
  if (!check(kids.size() == kControlCount, std::string(kControlCountWord) + " child controls",
             "has " + std::to_string(kids.size())))
    return;
  for (int i = 0; i < kControlCount; ++i) {
    const Control& s = kControls[i];
    const Child& k = kids[i];
    std::string name = std::string("control ") + std::to_string(i + 1) + " " + s.name;
    std::string bad;
    // Window class names are case-insensitive and the table holds them in capitals, so the
    // reported name is raised to match.
    if (upper(k.cls) != s.cls) bad += "class " + utf8(k.cls) + "; ";
    if (k.id != s.id) bad += "id " + std::to_string(k.id) + "; ";
    if (k.style != s.style) bad += "style " + std::to_string(k.style) + "; ";
    if (k.exStyle != s.exStyle) bad += "exStyle " + std::to_string(k.exStyle) + "; ";
    // A null text in the table means the text is not compared here. The asset-dependent texts and
    // the fresh identity are checked after the loop.
    if (s.text && k.text != s.text) bad += "text \"" + visible(k.text) + "\"";
    check(bad.empty(), name + ": class, id, style, text", bad);
  }
  const Asset& first = kAssets[0];
  checkEq(kids[kAsset].text, assetCaption(first), "initial asset caption");
  checkEq(kids[kBalance].text, shownAmount(first, first.balance), "initial balance");
  check(isIdentity(kids[kIdentity].text), "initial identity is a fresh test identity", utf8(kids[kIdentity].text));
  checkEq(kids[kFaucet].text, faucetCaption(first), "initial faucet caption");
  checkEq(kids[kActivity].text, kDefaultActivity, "initial activity");

  checkLayout(w, "default size");
  check(setClientSize(w, 1000, 700), "client area set to 1000x700");
  checkLayout(w, "1000x700");
  check(setClientSize(w, 700, 500), "client area set to 700x500");
  checkLayout(w, "below 760x540");
  check(setClientSize(w, 1200, 300), "client area set to 1200x300");
  checkLayout(w, "wide and low");
  // The request is asynchronous because the window belongs to another process; sync follows so
  // that the layout is read after it has been handled.
  ShowWindowAsync(w, SW_MINIMIZE);
  sync(w);
  checkLayout(w, "minimized");
  ShowWindowAsync(w, SW_RESTORE);
  sync(w);

  // Resized by the user: the frame dragged with the mouse, then maximized.
  // Every moved control paints again, the status line with its text.
  check(setClientSize(w, 892, 613), "client area back to 892x613");
  // Measured before the drag, as the yardstick for whether the window grew.
  RECT before = clientRect(w);
  dragCorner(w, 120, 90);
  bool grown = false;
  for (int i = 0; i < 3000 && !grown; ++i) {   // rounds of 20 ms: a hang guard of a minute
    Sleep(20);
    RECT c = clientRect(w);
    // Both width and height must grow, so a drag that caught only one edge does not pass.
    grown = c.right > before.right && c.bottom > before.bottom;
  }
  sync(w);
  int dark = 0;
  // If the drag did not take, the checks that depend on it are skipped, and the run goes on to
  // maximizing.
  if (check(grown, "the frame dragged larger with the mouse")) {
    checkLayout(w, "dragged");
    const bool painted = statusPainted(w, dark);
    check(painted, "dragged: the status line shows its text", std::to_string(dark) + " dark pixels");
    screenshot("simulator-dragged", w, true);
  }
  // The same command the title bar's maximize button sends, posted so that this process does not
  // wait on it.
  PostMessageW(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  sync(w);
  check(IsZoomed(w) != 0, "maximized");
  checkLayout(w, "maximized");
  const bool painted = statusPainted(w, dark);
  check(painted, "maximized: the status line shows its text", std::to_string(dark) + " dark pixels");
  screenshot("simulator-maximized", w, true);
  ShowWindowAsync(w, SW_RESTORE);
  sync(w);

  // Must come before closeSim, since closing writes the file. It also shows that resizing,
  // minimizing and maximizing alone save nothing.
  check(!fileExists(p.local + L"\\Tindlewick\\state.json"), "no state file before the first change or close");
  DWORD code = 0;
  check(closeSim(w, sim, code) && code == 0, "closing the window ends the process with 0",
        "exit code " + std::to_string(code));
  check(fileExists(p.local + L"\\Tindlewick\\state.json"), "closing the window writes state.json");
}

// Drives one running window through selection, faucet, refused sends, good sends, new identity and
// reset. The steps share one balance and one log, so changing an amount or the order changes the
// figures expected further down.
void scenarioOperations() {
  Profile p = makeProfile(L"operations", L"AppData", false);
  std::wstring stateFile = p.local + L"\\Tindlewick\\state.json";
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(ctx.appExe, p.env, sim, w), "the window opens")) return;

  // Each asset button, the first asset last (it stays selected for the sends
  // below), and the faucet on each.
  // Every control text the window shows on the way, for the access-key check.
  std::vector<std::wstring> seen;
  // Records the texts for the access-key check at the end and hands them back, so it can wrap any
  // snapshot.
  auto look = [&](const std::vector<std::wstring>& t) {
    seen.insert(seen.end(), t.begin(), t.end());
    return t;
  };
  // The starting count. It rises by one for each faucet press in the loop, which also proves that
  // selecting an asset adds no line.
  size_t lines = lineCount(text(w, kActivity));
  for (size_t k = 1; k <= kAssetCount; ++k) {
    // The remainder turns 1, 2 and so on up to kAssetCount into 1, 2 and so on, then 0, which puts
    // the first asset last.
    const Asset& a = kAssets[k % kAssetCount];
    std::string what = a.name;
    press(w, a.button);
    auto t = look(texts(w));
    check(t[kAsset] == assetCaption(a) && t[kBalance] == shownAmount(a, a.balance) && t[kFaucet] == faucetCaption(a) &&
              t[kStatus] == wide(what + " selected"),
          what + ": selected",
          utf8(t[kAsset]) + " | " + utf8(t[kBalance]) + " | " + utf8(t[kFaucet]) + " | " + utf8(t[kStatus]));
    press(w, kFaucet);
    // Taken again after the press, because the earlier snapshot does not follow the window.
    t = look(texts(w));
    checkEq(t[kBalance], shownAmount(a, a.afterFaucet), what + ": faucet balance");
    checkEq(topMessage(w), wide(faucetLine(a)), what + ": faucet activity line");
    checkEq(t[kStatus], L"Test funds added locally", what + ": faucet status");
    checkEq((long long)lineCount(t[kActivity]), (long long)++lines, what + ": one more activity line");
  }
  // The file holds every asset's new balance: the default plus one faucet
  // amount, added as doubles are.
  std::string file, wrongBalances;
  bool saved = readBytes(stateFile, file);
  for (const auto& a : kAssets) {
    const std::string key = std::string("\"") + a.name + "\": ";
    size_t at = file.find(key);
    // Added the way the program adds, so an exact comparison holds. Adding the amounts as decimals
    // on paper could differ in the last digit.
    double want = std::strtod(a.balance, nullptr) + std::strtod(a.faucet, nullptr);
    // The missing key is tested first, so the number is parsed only from a valid position. strtod
    // stops by itself at the comma after the number.
    if (at == std::string::npos || std::strtod(file.c_str() + at + key.size(), nullptr) != want)
      wrongBalances += std::string(wrongBalances.empty() ? "" : ", ") + a.name;
  }
  check(saved && wrongBalances.empty(), "each faucet press saves state.json",
        (wrongBalances.empty() ? "" : "wrong or missing: " + wrongBalances + "; ") + "file: " + visible(file));

  // Refused sends: each shows its box, owned by the window, and changes nothing.
  struct Refusal {
    const wchar_t* recipient;
    const wchar_t* amount;
    const wchar_t* message;
    const char* shot;
  };
  const wchar_t* kRecipientMsg =
      L"Enter a Tindlewick test identity beginning with tdtest_.\n\nReal blockchain addresses are intentionally not accepted.";
  const wchar_t* kAmountMsg = L"Enter a valid positive test amount.";
  const wchar_t* kBalanceMsg = L"The local test balance is too low for this simulated transfer.";
  // The first asset stands at 1.35 here, its 1.25 plus one faucet press, so 1.3500001 is only just
  // too much. With both fields empty the recipient's message appears, so that field is judged
  // first. Infinity counts as a valid amount and fails on the balance, while 1e400 and NaN fail as
  // amounts.
  const Refusal refusals[] = {
      {nullptr, nullptr, kRecipientMsg, "refusal-recipient"},   // the fields' initial texts
      {L"0x9f2c4e1b", L"0.1", kRecipientMsg, nullptr},
      {L"tdtest_bob", L"Amount", kAmountMsg, "refusal-amount"},
      {L"tdtest_bob", L"1e400", kAmountMsg, nullptr},
      {L"tdtest_bob", L"NaN", kAmountMsg, nullptr},
      {L"tdtest_bob", L"-0", kAmountMsg, nullptr},
      {L"tdtest_bob", L"1,000.50", kAmountMsg, nullptr},
      {L"tdtest_bob", L"2 tBTC", kAmountMsg, nullptr},
      {L"", L"", kRecipientMsg, nullptr},
      {L"tdtest_bob", L"1.3500001", kBalanceMsg, "refusal-balance"},
      {L"tdtest_bob", L"Infinity", kBalanceMsg, nullptr},
  };
  for (const auto& r : refusals) {
    // A null entry leaves the field as it stands, which lets the first row test the initial texts.
    if (r.recipient) setText(control(w, kRecipient), r.recipient);
    if (r.amount) setText(control(w, kAmount), r.amount);
    std::string what = "refused send \"" + utf8(text(w, kRecipient)) + "\" \"" + utf8(text(w, kAmount)) + "\"";
    auto before = texts(w);
    std::string fileBefore;
    readBytes(stateFile, fileBefore);
    press(w, kSend);
    Box b;
    // With no box there is nothing to inspect or answer, so the next refusal is tried.
    if (!check(waitBox(sim.pid, b), what + ": a box appears")) continue;
    // Must be read while the box is still open: a modal box disables its owner only until it is
    // answered.
    bool disabled = !IsWindowEnabled(w);
    if (r.shot) screenshot(r.shot, b.hwnd);
    answer(b, IDOK);
    sync(w);
    std::string bad;
    if (b.text != r.message) bad += "text \"" + visible(b.text) + "\"; ";
    if (b.caption != kSimBoxCaption) bad += "caption \"" + visible(b.caption) + "\"; ";
    if (buttons(b) != "OK") bad += "buttons " + buttons(b) + "; ";
    if (b.owner != w) bad += "not owned by the main window; ";
    if (!disabled) bad += "the main window stays enabled; ";
    check(bad.empty(), what + ": the box", bad);
    std::string fileAfter;
    readBytes(stateFile, fileAfter);
    // Compares every control text and the whole file, so a changed field, log line or saved value
    // would show.
    check(texts(w) == before && fileAfter == fileBefore && !anyBox(sim.pid), what + ": nothing changes");
  }

  // A send that passes: trimmed recipient, comma amount.
  setText(control(w, kRecipient), L"  TDTEST_Bob \t");
  setText(control(w, kAmount), L" 0,5 ");
  press(w, kSend);
  if (check(!anyBox(sim.pid), "send: no box")) {
    auto t = look(texts(w));
    checkEq(t[kBalance], L"0.85 tBTC", "send: balance debited");
    checkEq(topMessage(w), L"Simulated send: 0.5 tBTC to TDTEST_Bob", "send: activity line");
    check(t[kRecipient].empty() && t[kAmount].empty(), "send: both fields cleared",
          utf8(t[kRecipient]) + " | " + utf8(t[kAmount]));
    checkEq(t[kStatus], L"Test transaction added locally \u2014 nothing was broadcast", "send: status");
    readBytes(stateFile, file);
    // 1.35 less 0.5 is held as 0.8500000000000001. The window rounds that to 0.85, but the file
    // must keep every digit.
    check(file.find("Simulated send: 0.5 tBTC to TDTEST_Bob") != std::string::npos &&
              file.find("\"Bitcoin Testnet\": 0.8500000000000001,") != std::string::npos,
          "send: saved to state.json", visible(file));
  }
  // Sending the whole balance leaves exactly 0.
  setText(control(w, kRecipient), L"tdtest_");
  // The exact stored value, not the 0.85 shown, which would leave a tiny remainder. An amount
  // equal to the balance must pass.
  setText(control(w, kAmount), L"0.8500000000000001");
  press(w, kSend);
  checkEq(text(w, kBalance), L"0 tBTC", "send: the whole balance leaves 0");
  Box stray;
  // Clears a box left by a failed send, which would otherwise keep the window disabled for the
  // steps below.
  if (findBox(sim.pid, stray)) answer(stray, IDOK);

  // New identity, twice.
  std::wstring id0 = text(w, kIdentity), ids[2];
  for (int i = 0; i < 2; ++i) {
    press(w, kNewIdentity);
    ids[i] = text(w, kIdentity);
    std::string what = "new identity " + std::to_string(i + 1);
    // Each identity must differ from the initial one, and the second from the first as well.
    check(isIdentity(ids[i]) && ids[i] != id0 && (i == 0 || ids[i] != ids[0]), what + ": a fresh identity",
          utf8(ids[i]));
    checkEq(topMessage(w), L"Generated a new local Tindlewick test identity", what + ": activity line");
    checkEq(text(w, kStatus), L"New local test identity created", what + ": status");
    look(texts(w));
  }
  std::wstring a = text(w, kActivity);
  std::wstring second = a.substr(a.find(L"\r\n") + 2);
  // The second line is cut by position: 8 characters of time, then 48 for two spaces and the
  // 46-character message, so the line break must stand at 56.
  check(second.compare(8, 48, L"  Generated a new local Tindlewick test identity") == 0 &&
            second.size() > 56 && second.compare(56, 2, L"\r\n") == 0,
        "new identity: two lines on top",
        visible(a));
  readBytes(stateFile, file);
  check(file.find("\"identity\": \"" + utf8(ids[1]) + "\"") != std::string::npos, "new identity: saved at once");

  // Reset keeps the selected asset (one but the first) and the fields.
  const Asset& other = kAssets[kAssetCount - 1];
  press(w, other.button);
  setText(control(w, kRecipient), L"tdtest_keep");
  setText(control(w, kAmount), L"7");
  // Raises the balance above its default, so the reset has something to undo.
  press(w, kFaucet);
  press(w, kReset);
  auto t = look(texts(w));
  check(t[kAsset] == assetCaption(other) && t[kBalance] == shownAmount(other, other.balance) &&
            t[kFaucet] == faucetCaption(other),
        std::string("reset: ") + other.name + " stays selected, default balance",
        utf8(t[kAsset]) + " | " + utf8(t[kBalance]) + " | " + utf8(t[kFaucet]));
  check(t[kRecipient] == L"tdtest_keep" && t[kAmount] == L"7", "reset: the fields keep their text");
  checkEq(t[kActivity], kDefaultActivity, "reset: only the default activity lines");
  check(isIdentity(t[kIdentity]) && t[kIdentity] != ids[1], "reset: a new identity", utf8(t[kIdentity]));
  checkEq(t[kStatus], L"Sandbox reset", "reset: status");
  readBytes(stateFile, file);
  // The stamp is taken from the file and put into the expected text, so the rest can be compared
  // byte for byte whatever the time. Its form is checked separately below.
  std::string stamp = updatedAtOf(file);
  checkEq(file,
          stateJson({utf8(t[kIdentity]), defaultBalances(), false, {kDefaultLine1, kDefaultLine2}, stamp}),
          "reset: state.json rewritten at once");
  check(isUtcStamp(stamp), "reset: updated_at stamped", stamp);
  screenshot("simulator-after-operations", w);

  // Command ids outside the table, and the edit fields' own notifications, do nothing.
  auto before = texts(w);
  // Uses the ids of the controls that are not buttons. Controls with id 0 are passed over.
  for (const auto& c : kControls)
    if (c.id != 0 && std::wstring(c.cls) != L"BUTTON") press(w, c.id);
  press(w, 999);
  check(texts(w) == before && !anyBox(sim.pid), "other command ids do nothing");

  // No control text, whatever the window showed, carries an access key's '&'.
  std::set<std::wstring> marked;
  // A set, because the same text turns up in many snapshots and should be reported once.
  for (const auto& t : seen)
    if (t.find(L'&') != std::wstring::npos) marked.insert(t);
  std::string markedText;
  for (const auto& t : marked) markedText += (markedText.empty() ? "" : " | ") + utf8(t);
  // The test for an empty list keeps the check from passing when no texts were gathered at all.
  check(!seen.empty() && marked.empty(), "no control text has an access key (&)", markedText);

  DWORD code = 0;
  check(closeSim(w, sim, code) && code == 0, "closing ends the process with 0", "exit code " + std::to_string(code));

  // Runs after this window has closed, with a profile and process of its own, so the balances
  // start again from their defaults.
  exactBalances();
}

}  // namespace e2e
