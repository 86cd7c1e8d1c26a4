// The simulator's window: its controls and layout, and every button driven
// the way a user drives it.
#include "tests/e2e/scenarios_windows.h"

#include <algorithm>
#include <cwctype>

namespace e2e {

namespace {

enum Ctl {
  kTitle, kSubtitle, kBtc, kEth, kSol, kAsset, kBalance, kIdentity, kNewIdentity,
  kRecipient, kAmount, kSend, kFaucet, kReset, kActivity, kStatus, kControlCount
};

struct ControlRow {
  const char* name;
  const wchar_t* cls;
  const wchar_t* text;   // nullptr: filled from the state, checked elsewhere
  DWORD style, exStyle;
  int id;
};

const ControlRow kRows[kControlCount] = {
    {"titleLabel", L"STATIC", L"Tindlewick", 0x50000000, 0, 0},
    {"subtitleLabel", L"STATIC",
     L"Testnet-only wallet simulator \u2014 no real funds, seed phrases, or blockchain broadcasts", 0x50000000, 0, 0},
    {"btcButton", L"BUTTON", L"BTC Testnet", 0x50010000, 0, 1001},
    {"ethButton", L"BUTTON", L"ETH Sepolia", 0x50010000, 0, 1002},
    {"solButton", L"BUTTON", L"SOL Devnet", 0x50010000, 0, 1003},
    {"assetLabel", L"STATIC", nullptr, 0x50000000, 0, 0},
    {"balanceLabel", L"STATIC", nullptr, 0x50000000, 0, 0},
    {"identityBox", L"EDIT", nullptr, 0x50800800, 0x200, 1010},
    {"newIdentityButton", L"BUTTON", L"New local test identity", 0x50010000, 0, 1011},
    {"recipientEdit", L"EDIT", L"Recipient: tdtest_...", 0x50810000, 0x200, 1020},
    {"amountEdit", L"EDIT", L"Amount", 0x50810000, 0x200, 1021},
    {"sendButton", L"BUTTON", L"Simulate send", 0x50010000, 0, 1022},
    {"faucetButton", L"BUTTON", nullptr, 0x50010000, 0, 1023},
    {"resetButton", L"BUTTON", L"Reset sandbox", 0x50010000, 0, 1024},
    {"activityBox", L"EDIT", nullptr, 0x50a00844, 0x200, 1030},
    {"statusLabel", L"STATIC", L"Local sandbox ready", 0x50000000, 0, 0},
};

// Where each control belongs for a client area of width x height.
RECT expectedRect(int control, int width, int height) {
  int W = std::max(width, 760), H = std::max(height, 540);
  struct R { int x, y, w, h; };
  R r{};
  switch (control) {
    case kTitle: r = {22, 18, W - 44, 38}; break;
    case kSubtitle: r = {22, 56, W - 44, 25}; break;
    case kBtc: r = {22, 92, 110, 34}; break;
    case kEth: r = {142, 92, 120, 34}; break;
    case kSol: r = {272, 92, 110, 34}; break;
    case kAsset: r = {22, 146, 360, 24}; break;
    case kBalance: r = {22, 174, 360, 58}; break;
    case kIdentity: r = {22, 248, 360, 32}; break;
    case kNewIdentity: r = {22, 290, 180, 34}; break;
    case kFaucet: r = {22, 336, 360, 36}; break;
    case kReset: r = {22, 382, 150, 34}; break;
    case kRecipient: r = {406, 146, W - 428, 32}; break;
    case kAmount: r = {406, 194, W - 428, 32}; break;
    case kSend: r = {406, 242, 160, 38}; break;
    case kActivity: r = {406, 300, W - 428, H - 364}; break;
    case kStatus: r = {22, H - 36, W - 44, 22}; break;
  }
  return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
}

std::string rectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top) + ")";
}

std::wstring upper(std::wstring s) {
  for (auto& c : s) c = (wchar_t)std::towupper(c);
  return s;
}

void checkLayout(HWND w, const std::string& what) {
  RECT c = clientRect(w);
  auto kids = children(w);
  std::string wrong;
  for (int i = 0; i < kControlCount && i < (int)kids.size(); ++i) {
    RECT want = expectedRect(i, c.right, c.bottom);
    if (!EqualRect(&want, &kids[i].rect))
      wrong += std::string(wrong.empty() ? "" : "; ") + kRows[i].name + " at " + rectText(kids[i].rect) + ", want " +
               rectText(want);
  }
  check(kids.size() == kControlCount && wrong.empty(),
        what + ": layout for client " + std::to_string(c.right) + "x" + std::to_string(c.bottom), wrong);
}

std::vector<std::wstring> texts(HWND w) {
  std::vector<std::wstring> t;
  for (const auto& k : children(w)) t.push_back(k.text);
  return t;
}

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
  std::wstring first = a.substr(0, a.find(L"\r\n"));
  bool timed = first.size() > 10 && first[2] == L':' && first[5] == L':' && first.substr(8, 2) == L"  ";
  for (int i : {0, 1, 3, 4, 6, 7}) timed = timed && first.size() > 8 && iswdigit(first[i]);
  if (time) *time = timed ? first.substr(0, 8) : L"";
  return timed ? first.substr(10) : L"";
}

size_t lineCount(const std::wstring& s) {
  if (s.empty()) return 0;
  size_t n = 1;
  for (size_t k = s.find(L"\r\n"); k != std::wstring::npos; k = s.find(L"\r\n", k + 2)) ++n;
  return n;
}

}  // namespace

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
    title.assign(buf, n > 0 ? n : 0);
  }
  checkEq(title, kSimTitle, "title");
  RECT r = windowRect(w);
  check(r.right - r.left == 900 && r.bottom - r.top == 640, "outer size 900x640",
        "is " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
  DWORD style = (DWORD)GetWindowLongW(w, GWL_STYLE);
  check((style & 0x10CF0000) == 0x10CF0000, "overlapped, visible window style", "style " + std::to_string(style));

  auto kids = children(w);
  if (!check(kids.size() == kControlCount, "sixteen child controls", "has " + std::to_string(kids.size()))) return;
  for (int i = 0; i < kControlCount; ++i) {
    const ControlRow& s = kRows[i];
    const Child& k = kids[i];
    std::string name = std::string("control ") + std::to_string(i + 1) + " " + s.name;
    std::string bad;
    if (upper(k.cls) != s.cls) bad += "class " + utf8(k.cls) + "; ";
    if (k.id != s.id) bad += "id " + std::to_string(k.id) + "; ";
    if (k.style != s.style) bad += "style " + std::to_string(k.style) + "; ";
    if (k.exStyle != s.exStyle) bad += "exStyle " + std::to_string(k.exStyle) + "; ";
    if (s.text && k.text != s.text) bad += "text \"" + visible(k.text) + "\"";
    check(bad.empty(), name + ": class, id, style, text", bad);
  }
  checkEq(kids[kAsset].text, L"Bitcoin Testnet sandbox", "initial asset caption");
  checkEq(kids[kBalance].text, L"1.25 tBTC", "initial balance");
  check(isIdentity(kids[kIdentity].text), "initial identity is a fresh test identity", utf8(kids[kIdentity].text));
  checkEq(kids[kFaucet].text, L"Add 0.1 tBTC test funds", "initial faucet caption");
  checkEq(kids[kActivity].text, kDefaultActivity, "initial activity");

  checkLayout(w, "default size");
  check(setClientSize(w, 1000, 700), "client area set to 1000x700");
  checkLayout(w, "1000x700");
  check(setClientSize(w, 700, 500), "client area set to 700x500");
  checkLayout(w, "below 760x540");
  check(setClientSize(w, 1200, 300), "client area set to 1200x300");
  checkLayout(w, "wide and low");
  ShowWindowAsync(w, SW_MINIMIZE);
  sync(w);
  checkLayout(w, "minimized");
  ShowWindowAsync(w, SW_RESTORE);
  sync(w);

  check(!fileExists(p.local + L"\\Tindlewick\\state.json"), "no state file before the first change or close");
  DWORD code = 0;
  check(closeSim(w, sim, code) && code == 0, "closing the window ends the process with 0",
        "exit code " + std::to_string(code));
  check(fileExists(p.local + L"\\Tindlewick\\state.json"), "closing the window writes state.json");
}

void scenarioOperations() {
  Profile p = makeProfile(L"operations", L"AppData", false);
  std::wstring stateFile = p.local + L"\\Tindlewick\\state.json";
  Proc sim;
  HWND w = nullptr;
  if (!check(startSim(ctx.appExe, p.env, sim, w), "the window opens")) return;

  // Faucet on each asset, and each asset button.
  struct AssetCase {
    int button;
    const wchar_t* name;
    const wchar_t* caption;
    const wchar_t* balanceBefore;
    const wchar_t* faucetCaption;
    const wchar_t* balanceAfter;
    const wchar_t* line;
  };
  const AssetCase assets[] = {
      {1002, L"Ethereum Sepolia", L"Ethereum Sepolia sandbox", L"8 SepoliaETH", L"Add 1 SepoliaETH test funds",
       L"9 SepoliaETH", L"Local faucet added 1 SepoliaETH"},
      {1003, L"Solana Devnet", L"Solana Devnet sandbox", L"100 SOL-DEV", L"Add 25 SOL-DEV test funds",
       L"125 SOL-DEV", L"Local faucet added 25 SOL-DEV"},
      {1001, L"Bitcoin Testnet", L"Bitcoin Testnet sandbox", L"1.25 tBTC", L"Add 0.1 tBTC test funds", L"1.35 tBTC",
       L"Local faucet added 0.1 tBTC"},
  };
  size_t lines = lineCount(text(w, kActivity));
  for (const auto& a : assets) {
    std::string what = utf8(a.name);
    press(w, a.button);
    auto t = texts(w);
    check(t[kAsset] == a.caption && t[kBalance] == a.balanceBefore && t[kFaucet] == a.faucetCaption &&
              t[kStatus] == std::wstring(a.name) + L" selected",
          what + ": selected",
          utf8(t[kAsset]) + " | " + utf8(t[kBalance]) + " | " + utf8(t[kFaucet]) + " | " + utf8(t[kStatus]));
    press(w, 1023);
    t = texts(w);
    checkEq(t[kBalance], a.balanceAfter, what + ": faucet balance");
    checkEq(topMessage(w), a.line, what + ": faucet activity line");
    checkEq(t[kStatus], L"Test funds added locally", what + ": faucet status");
    checkEq((long long)lineCount(t[kActivity]), (long long)++lines, what + ": one more activity line");
  }
  std::string file;
  check(readBytes(stateFile, file) && file.find("\"Solana Devnet\": 125") != std::string::npos,
        "each faucet press saves state.json", "file: " + visible(file));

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
    if (r.recipient) setText(control(w, kRecipient), r.recipient);
    if (r.amount) setText(control(w, kAmount), r.amount);
    std::string what = "refused send \"" + utf8(text(w, kRecipient)) + "\" \"" + utf8(text(w, kAmount)) + "\"";
    auto before = texts(w);
    std::string fileBefore;
    readBytes(stateFile, fileBefore);
    press(w, 1022);
    Box b;
    if (!check(waitBox(sim.pid, b), what + ": a box appears")) continue;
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
    check(texts(w) == before && fileAfter == fileBefore && !anyBox(sim.pid), what + ": nothing changes");
  }

  // A send that passes: trimmed recipient, comma amount.
  setText(control(w, kRecipient), L"  TDTEST_Bob \t");
  setText(control(w, kAmount), L" 0,5 ");
  press(w, 1022);
  if (check(!anyBox(sim.pid), "send: no box")) {
    auto t = texts(w);
    checkEq(t[kBalance], L"0.85 tBTC", "send: balance debited");
    checkEq(topMessage(w), L"Simulated send: 0.5 tBTC to TDTEST_Bob", "send: activity line");
    check(t[kRecipient].empty() && t[kAmount].empty(), "send: both fields cleared",
          utf8(t[kRecipient]) + " | " + utf8(t[kAmount]));
    checkEq(t[kStatus], L"Test transaction added locally \u2014 nothing was broadcast", "send: status");
    readBytes(stateFile, file);
    check(file.find("Simulated send: 0.5 tBTC to TDTEST_Bob") != std::string::npos &&
              file.find("\"Bitcoin Testnet\": 0.8500000000000001,") != std::string::npos,
          "send: saved to state.json", visible(file));
  }
  // Sending the whole balance leaves exactly 0.
  setText(control(w, kRecipient), L"tdtest_");
  setText(control(w, kAmount), L"0.8500000000000001");
  press(w, 1022);
  checkEq(text(w, kBalance), L"0 tBTC", "send: the whole balance leaves 0");
  Box stray;
  if (findBox(sim.pid, stray)) answer(stray, IDOK);

  // New identity, twice.
  std::wstring id0 = text(w, kIdentity), ids[2];
  for (int i = 0; i < 2; ++i) {
    press(w, 1011);
    ids[i] = text(w, kIdentity);
    std::string what = "new identity " + std::to_string(i + 1);
    check(isIdentity(ids[i]) && ids[i] != id0 && (i == 0 || ids[i] != ids[0]), what + ": a fresh identity",
          utf8(ids[i]));
    checkEq(topMessage(w), L"Generated a new local Tindlewick test identity", what + ": activity line");
    checkEq(text(w, kStatus), L"New local test identity created", what + ": status");
  }
  std::wstring a = text(w, kActivity);
  std::wstring second = a.substr(a.find(L"\r\n") + 2);
  check(second.compare(8, 48, L"  Generated a new local Tindlewick test identity") == 0 &&
            second.size() > 56 && second.compare(56, 2, L"\r\n") == 0,
        "new identity: two lines on top",
        visible(a));
  readBytes(stateFile, file);
  check(file.find("\"identity\": \"" + utf8(ids[1]) + "\"") != std::string::npos, "new identity: saved at once");

  // Reset keeps the selected asset and the fields.
  press(w, 1003);
  setText(control(w, kRecipient), L"tdtest_keep");
  setText(control(w, kAmount), L"7");
  press(w, 1023);
  press(w, 1024);
  auto t = texts(w);
  check(t[kAsset] == L"Solana Devnet sandbox" && t[kBalance] == L"100 SOL-DEV" && t[kFaucet] == L"Add 25 SOL-DEV test funds",
        "reset: Solana Devnet stays selected, default balance",
        utf8(t[kAsset]) + " | " + utf8(t[kBalance]) + " | " + utf8(t[kFaucet]));
  check(t[kRecipient] == L"tdtest_keep" && t[kAmount] == L"7", "reset: the fields keep their text");
  checkEq(t[kActivity], kDefaultActivity, "reset: only the default activity lines");
  check(isIdentity(t[kIdentity]) && t[kIdentity] != ids[1], "reset: a new identity", utf8(t[kIdentity]));
  checkEq(t[kStatus], L"Sandbox reset", "reset: status");
  readBytes(stateFile, file);
  std::string stamp = updatedAtOf(file);
  checkEq(file,
          stateJson({utf8(t[kIdentity]), {{"Bitcoin Testnet", "1.25"}, {"Ethereum Sepolia", "8"}, {"Solana Devnet", "100"}},
                     false, {kDefaultLine1, kDefaultLine2}, stamp}),
          "reset: state.json rewritten at once");
  check(isUtcStamp(stamp), "reset: updated_at stamped", stamp);
  screenshot("simulator-after-operations", w);

  // Command ids outside the table, and the edit fields' own notifications, do nothing.
  auto before = texts(w);
  for (int id : {1010, 1020, 1021, 1030, 999}) press(w, id);
  check(texts(w) == before && !anyBox(sim.pid), "other command ids do nothing");

  DWORD code = 0;
  check(closeSim(w, sim, code) && code == 0, "closing ends the process with 0", "exit code " + std::to_string(code));
}

}  // namespace e2e
