// The simulator window run through the real wndProc, start-up and message
// loop against the fake user32/gdi32 of tests/fakes/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/simulator_fixture.h"

namespace sim {
namespace {

// Drives the simulator window against fakes and checks what it asks of Windows, what its controls
// show and what it stores. open() goes through start-up and the message loop but leaves the window
// in place, so a test can then call wndProc or command() directly; loop tests fill fake::queue and
// call runSimulator(). Results come from the fake's window records, its ordered call log and the
// sandbox state or file. Those globals outlive one case, so independent cases call fresh() first,
// and planned failures must be set before open(). Literal handles in log lines rely on creation
// order, counting from 0x10001.
class SimulatorWindow : public Simulator {};

// ---- controls and fonts ----------------------------------------------------------

enum class FontIs { Stock, Title, Balance };

// The expected result for one control. The handle is held by address because the table is built
// before open() fills the globals; its value is read only inside the tests.
struct ControlRow {
  win::Handle* handle;
  const char* className;
  const char* text;  // at creation
  std::uint32_t style;
  std::uint32_t exStyle;
  // Buttons and edit fields have ids of their own, which come back in the low word of WM_COMMAND;
  // the static labels share 0, an id that runs no command.
  win::Handle id;
  // Names the font rather than holding its handle; the test turns it into the fixture's stockFont,
  // firstFont or secondFont.
  FontIs font;
};

// The row order is part of the check: row i must be window i + 1, window 0 being the main one.
// Styles are Win32 bits: 0x50810000 is WS_CHILD, WS_VISIBLE, WS_BORDER and WS_TABSTOP. The two
// read-only boxes, identity and activity, add 0x800 (ES_READONLY) and lack the tab stop, so the
// Tab key passes them by. A control added to the window needs a row here at its place in the
// creation order, and the counts 16 and 17 below change with it.
const ControlRow controlRows[] = {
    {&titleLabel, "STATIC", "Tindlewick", 0x50000000, 0, 0, FontIs::Title},
    {&subtitleLabel, "STATIC",
     "Testnet-only wallet simulator — no real funds, seed phrases, or blockchain broadcasts",
     0x50000000, 0, 0, FontIs::Stock},
    {&btcButton, "BUTTON", "BTC Testnet", 0x50010000, 0, 1001, FontIs::Stock},
    {&ethButton, "BUTTON", "ETH Sepolia", 0x50010000, 0, 1002, FontIs::Stock},
    {&solButton, "BUTTON", "SOL Devnet", 0x50010000, 0, 1003, FontIs::Stock},
    {&assetLabel, "STATIC", "", 0x50000000, 0, 0, FontIs::Stock},
    {&balanceLabel, "STATIC", "", 0x50000000, 0, 0, FontIs::Balance},
    {&identityBox, "EDIT", "", 0x50800800, 0x200, 1010, FontIs::Stock},
    {&newIdentityButton, "BUTTON", "New local test identity", 0x50010000, 0, 1011, FontIs::Stock},
    {&recipientEdit, "EDIT", "Recipient: tdtest_...", 0x50810000, 0x200, 1020, FontIs::Stock},
    {&amountEdit, "EDIT", "Amount", 0x50810000, 0x200, 1021, FontIs::Stock},
    {&sendButton, "BUTTON", "Simulate send", 0x50010000, 0, 1022, FontIs::Stock},
    {&faucetButton, "BUTTON", "Add test funds", 0x50010000, 0, 1023, FontIs::Stock},
    {&resetButton, "BUTTON", "Reset sandbox", 0x50010000, 0, 1024, FontIs::Stock},
    {&activityBox, "EDIT", "", 0x50a00844, 0x200, 1030, FontIs::Stock},
    {&statusLabel, "STATIC", "Local sandbox ready", 0x50000000, 0, 0, FontIs::Stock},
};

TEST_F(SimulatorWindow, CreatesTheSixteenControlsInOrder) {
  open();
  // The main window and its sixteen controls. An ASSERT, since the loop below indexes up to
  // windows[16] and must not run on a shorter list.
  ASSERT_EQ(fake::windows.size(), 17u);
  for (std::size_t i = 0; i < 16; ++i) {
    const ControlRow& row = controlRows[i];
    const fake::Window& w = fake::windows[i + 1];
    // Labels have no id to tell them apart and some texts are empty, so the trace also gives the
    // position in creation order.
    SCOPED_TRACE(row.className + std::string(" ") + row.text + " #" + std::to_string(i + 1));
    EXPECT_EQ(*row.handle, w.handle);
    EXPECT_EQ(w.className, row.className);
    EXPECT_EQ(w.style, row.style);
    EXPECT_EQ(w.exStyle, row.exStyle);
    EXPECT_EQ(w.id, row.id);
    EXPECT_EQ(w.parent, mainHandle);
    EXPECT_EQ(w.instance, 0x400000u);
    // The created field is the rectangle handed to CreateWindowExW, while rect is where the window
    // is now; a control created with a position of its own would fail here even if layout moved it
    // correctly later.
    EXPECT_EQ(w.created, fake::Rect{}) << "placed only by layout";
    const win::Handle font =
        row.font == FontIs::Title ? firstFont : row.font == FontIs::Balance ? secondFont : stockFont;
    EXPECT_EQ(w.font, font);
    EXPECT_EQ(w.fontRedraw, 1);
  }
  // The creation texts, in order, as passed to CreateWindowExW (updateUI
  // replaced some of them since).
  const auto creations = fake::callsStartingWith("CreateWindowExW ");
  ASSERT_EQ(creations.size(), 17u);
  // The text is searched for together with the " style=" that follows it in the log line, so an
  // empty text matches only " text= style=" and a longer text does not pass for a shorter one.
  for (std::size_t i = 0; i < 16; ++i)
    EXPECT_NE(creations[i + 1].find(std::string(" text=") + controlRows[i].text + " style="),
              std::string::npos)
        << creations[i + 1];

  // The stock font to fourteen controls first, then the two fonts of our own.
  std::vector<std::string> fontOrder;
  // Message 0x30 is WM_SETFONT. The filter is needed because other messages go through
  // SendMessageW too, such as the selection of the recipient's text at start-up.
  for (const auto& c : fake::callsStartingWith("SendMessageW "))
    if (c.find(" msg=0x30 ") != std::string::npos) fontOrder.push_back(c);
  // Built in the order the window must send: the stock font to its fourteen rows in table order,
  // then title, then balance. Comparing whole vectors also catches a control that gets a font
  // twice.
  std::vector<std::string> expected;
  const auto setFont = [](win::Handle h, win::Handle f) {
    return "SendMessageW " + fake::hex(h) + " msg=0x30 w=" + fake::hex(f) + " l=0x1";
  };
  for (const auto& row : controlRows)
    if (row.font == FontIs::Stock) expected.push_back(setFont(*row.handle, stockFont));
  expected.push_back(setFont(titleLabel, firstFont));
  expected.push_back(setFont(balanceLabel, secondFont));
  EXPECT_EQ(fontOrder, expected);
}

TEST_F(SimulatorWindow, CreatesTwoSegoeUiFonts) {
  open();
  // The values follow the parameter order of CreateFontW: height first, weight fifth, quality
  // twelfth, face name last. A negative height asks for a character height instead of a cell
  // height, and 600 and 700 are semibold and bold.
  const fake::FontArgs title{-32, 0, 0, 0, 600, 0, 0, 0, 1, 0, 0, 5, 0, u"Segoe UI"};
  const fake::FontArgs balance{-44, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 5, 0, u"Segoe UI"};
  // The order matters beyond this test: the failure indexes 0 and 1 used for CreateFontW below
  // mean title and balance only while the title font is made first.
  EXPECT_EQ(fake::fontsCreated, (std::vector<fake::FontArgs>{title, balance}));
  EXPECT_EQ(titleFont, firstFont);
  EXPECT_EQ(balanceFont, secondFont);
  // Object 17 is DEFAULT_GUI_FONT. Equality with a one-element vector also shows that it is
  // fetched once and shared, not once per control.
  EXPECT_EQ(fake::callsStartingWith("GetStockObject "), std::vector<std::string>{"GetStockObject 17"});
}

// Closing: WM_DESTROY saves the state, deletes the fonts of our own that were
// made and posts the quit message, also when the save fails.
TEST_F(SimulatorWindow, DestroySavesDeletesTheFontsThatWereMadeAndPostsQuit) {
  // One start-up and close, with the font calls or the save made to fail.
  struct Case {
    const char* what;
    std::vector<int> failing;  // CreateFontW calls that fail: 0 title, 1 balance
    bool saveFails;
    // The fonts the two labels must end up with: a font that could not be made is replaced by the
    // stock font, so the label still has a usable one.
    win::Handle titleFont, balanceFont;
    // The exact handles to delete, in order. The stock font belongs to the system and must not
    // turn up here, even where a label fell back to it.
    std::vector<win::Handle> deleted;
  };
  const Case cases[] = {
      {"both fonts made", {}, false, firstFont, secondFont, {firstFont, secondFont}},
      {"title font fails", {0}, false, stockFont, secondFont, {secondFont}},
      {"balance font fails", {1}, false, firstFont, stockFont, {firstFont}},
      {"both fail", {0, 1}, false, stockFont, stockFont, {}},
      {"the save fails", {}, true, firstFont, secondFont, {firstFont, secondFont}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // Set after fresh() and before open(), because the fonts are made during start-up.
    fake::createFontFailing = c.failing;
    open();
    EXPECT_EQ(fake::findWindow(titleLabel)->font, c.titleFont);
    EXPECT_EQ(fake::findWindow(balanceLabel)->font, c.balanceFont);
    EXPECT_EQ(fake::findWindow(statusLabel)->font, stockFont);
    ASSERT_FALSE(fake::exists(stateFile)) << "nothing is saved at start-up";
    // A plain file at the folder's path keeps the folder from being made, so the save has nowhere
    // to write. It is put there after open(), so start-up itself runs undisturbed.
    if (c.saveFails) fake::putFile(localAppData + "\\Tindlewick", "a file where the folder belongs");

    EXPECT_EQ(wndProc(mainWindow, win::WM_DESTROY, 0, 0), 0);
    if (c.saveFails) {
      EXPECT_FALSE(fake::exists(stateFile));
    } else {
      // Decoding the bytes, rather than looking only for a file, shows that what was written can
      // be read back as a state.
      WalletState saved;
      ASSERT_TRUE(decodeState(fake::fileBytes(stateFile), saved));
      EXPECT_EQ(saved.Identity, firstIdentity);
      EXPECT_EQ(saved.UpdatedAt, "2025-03-14T09:27:10Z");
    }
    EXPECT_EQ(fake::deletedObjects, c.deleted);
    // One quit message with code 0 in each row, the failed save included: without it the message
    // loop would go on after its window is gone.
    EXPECT_EQ(fake::quitCodes, std::vector<std::int32_t>{0});
  }
}

// ---- layout ------------------------------------------------------------------------

TEST_F(SimulatorWindow, LayoutFollowsTheClientSizeWithAMinimumOf760By540) {
  // A WM_SIZE lParam, with the client width in the low word and the height in the high word, and
  // the four measures that depend on it.
  struct Case {
    std::intptr_t lParam;
    std::int32_t fullWidth, rightWidth, activityHeight, statusY;
  };
  // Width and height are first raised to 760 and 540, each on its own. Then the full width is
  // width - 44, the right column width - 428, the log's height is height - 364 and the status line
  // sits at height - 36. For 1000 by 700 that gives 956, 572, 336 and 664; for 1200 by 300 the
  // width counts as it is and the height as 540, giving 1156, 772, 176 and 504. The last row sets
  // bits above the lower 32, which must not count.
  const Case cases[] = {
      {0, 716, 332, 176, 504},                            // minimized
      {760 | (540 << 16), 716, 332, 176, 504},
      {700 | (500 << 16), 716, 332, 176, 504},
      {1000 | (700 << 16), 956, 572, 336, 664},
      {1200 | (300 << 16), 1156, 772, 176, 504},           // clamped on its own
      {0xFFFF, 65491, 65107, 176, 504},                    // unsigned: 65535 wide, not -1
      {800 | (0xFFFF << 16), 756, 372, 65171, 65499},
      {static_cast<std::intptr_t>(0xFFFFFFFF00000000ull | 1000 | (700 << 16)), 956, 572, 336, 664},
  };
  // One window goes through the rows in turn, so a layout that depended on the size before would
  // show up as well.
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lParam);
    fake::calls.clear();
    // The wParam is 1 in each row, including those with a real size, so the layout has to go by
    // lParam and not by the kind of resize.
    EXPECT_EQ(wndProc(mainWindow, win::WM_SIZE, 1, c.lParam), 0);
    // Only widths, the log's height and the status line's y vary. The right column starts at 406
    // and leaves a margin of 22: at width 1000, 406 + 572 + 22 = 1000.
    const struct {
      win::Handle handle;
      fake::Rect rect;
    } expected[] = {
        {titleLabel, {22, 18, c.fullWidth, 38}},
        {subtitleLabel, {22, 56, c.fullWidth, 25}},
        {btcButton, {22, 92, 110, 34}},
        {ethButton, {142, 92, 120, 34}},
        {solButton, {272, 92, 110, 34}},
        {assetLabel, {22, 146, 360, 24}},
        {balanceLabel, {22, 174, 360, 58}},
        {identityBox, {22, 248, 360, 32}},
        {newIdentityButton, {22, 290, 180, 34}},
        {faucetButton, {22, 336, 360, 36}},
        {resetButton, {22, 382, 150, 34}},
        {recipientEdit, {406, 146, c.rightWidth, 32}},
        {amountEdit, {406, 194, c.rightWidth, 32}},
        {sendButton, {406, 242, 160, 38}},
        {activityBox, {406, 300, c.rightWidth, c.activityHeight}},
        {statusLabel, {22, c.statusY, c.fullWidth, 22}},
    };
    // Where each control is now.
    for (const auto& e : expected) EXPECT_EQ(fake::findWindow(e.handle)->rect, e.rect) << e.handle;
    // The order of the moves (the rows above), not that of creation: other
    // programs watching the window see the controls move in it. Each control
    // is moved once and painted again whole once every control has moved.
    std::vector<std::string> moved, repainted, wanted;
    for (const auto& e : expected) wanted.push_back(fake::hex(e.handle));
    // Positions in the call log, -1 for none yet. If nothing were repainted, firstRepaint would
    // stay -1 and the comparison at the end would fail rather than pass unnoticed.
    int lastMove = -1, firstRepaint = -1;
    for (std::size_t i = 0; i < fake::calls.size(); ++i) {
      const std::string& call = fake::calls[i];
      // Cuts the second word out of the log line: for "MoveWindow 0x10002 ..." the search starts
      // after the first space and stops at the next, leaving "0x10002".
      const std::size_t at = call.find(' ') + 1;  // "<function> <handle> ..."
      const std::string handle = call.substr(at, call.find(' ', at) - at);
      if (call.rfind("MoveWindow ", 0) == 0) {
        moved.push_back(handle);
        EXPECT_NE(call.find(" repaint=1"), std::string::npos) << call;
        // Overwritten by each move, so it ends at the last one, while firstRepaint is set once and
        // keeps the first.
        lastMove = static_cast<int>(i);
      } else if (call.rfind("InvalidateRect ", 0) == 0) {
        repainted.push_back(handle);
        EXPECT_NE(call.find(" NULL erase=1"), std::string::npos) << call;
        if (firstRepaint < 0) firstRepaint = static_cast<int>(i);
      }
    }
    EXPECT_EQ(moved, wanted);
    // Sorted because the order of the repaints is free, unlike that of the moves compared just
    // above. A control repainted twice or left out still makes the vectors differ.
    std::sort(repainted.begin(), repainted.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(repainted, wanted);
    EXPECT_LT(lastMove, firstRepaint);
  }
}

TEST_F(SimulatorWindow, AControlThatCouldNotBeMadeIsNeitherMovedNorRepainted) {
  // CreateWindowExW calls: 0 the window, then the controls in order; 16 is the
  // status line. InvalidateRect with 0 would repaint every window there is.
  fake::createWindowFailing = {16};
  open();
  // Makes sure the planned failure hit the status line and left its handle 0; otherwise the counts
  // of fifteen below would say nothing about a missing control.
  ASSERT_EQ(statusLabel, 0u);
  fake::calls.clear();
  EXPECT_EQ(wndProc(mainWindow, win::WM_SIZE, 0, 1000 | (700 << 16)), 0);
  EXPECT_EQ(fake::callsStartingWith("MoveWindow ").size(), 15u);
  // callWith gives the place in the call log of a call containing the text, or -1 when there is
  // none. The trailing space keeps "0x0" from matching the start of a longer value.
  EXPECT_EQ(callWith("MoveWindow 0x0 "), -1);
  EXPECT_EQ(fake::callsStartingWith("InvalidateRect ").size(), 15u);
  EXPECT_EQ(callWith("InvalidateRect 0x0 "), -1);
}

// ---- display refresh ---------------------------------------------------------------

TEST_F(SimulatorWindow, UpdateUiShowsTheSelectedAssetBalanceIdentityAndFaucet) {
  // What is selected and held, and the three texts that must follow from it.
  struct Case {
    std::intptr_t selected;
    // False leaves the selected asset out of the map altogether, which must read as a balance of
    // 0.
    bool present;
    double balance;
    const char* assetText;
    const char* balanceText;
    const char* faucetText;
  };
  // Balances show eight significant digits without trailing zeros, so the tail of
  // 1.4500000000000002 vanishes and 123456789 becomes 1.2345679e+08. Small values change to
  // exponent form between 0.0001, still written out, and 0.00001, shown as 1e-05. The faucet text
  // depends on the asset alone, not on its balance.
  const Case cases[] = {
      {0, true, 1.25, "Bitcoin Testnet sandbox", "1.25 tBTC", "Add 0.1 tBTC test funds"},
      {1, true, 8, "Ethereum Sepolia sandbox", "8 SepoliaETH", "Add 1 SepoliaETH test funds"},
      {2, true, 100, "Solana Devnet sandbox", "100 SOL-DEV", "Add 25 SOL-DEV test funds"},
      {0, true, 1.4500000000000002, "Bitcoin Testnet sandbox", "1.45 tBTC", "Add 0.1 tBTC test funds"},
      {0, true, 123456789, "Bitcoin Testnet sandbox", "1.2345679e+08 tBTC", "Add 0.1 tBTC test funds"},
      {0, true, 0.00001, "Bitcoin Testnet sandbox", "1e-05 tBTC", "Add 0.1 tBTC test funds"},
      {0, true, 0.0001, "Bitcoin Testnet sandbox", "0.0001 tBTC", "Add 0.1 tBTC test funds"},
      {0, true, -2.5, "Bitcoin Testnet sandbox", "-2.5 tBTC", "Add 0.1 tBTC test funds"},
      // Balances that exact comparison leaves after faucet credits and sends.
      {0, true, 0.30000000000000004, "Bitcoin Testnet sandbox", "0.3 tBTC", "Add 0.1 tBTC test funds"},
      {0, true, 5.551115123125783e-17, "Bitcoin Testnet sandbox", "5.5511151e-17 tBTC",
       "Add 0.1 tBTC test funds"},
      {0, true, 0.9999999999999999, "Bitcoin Testnet sandbox", "1 tBTC", "Add 0.1 tBTC test funds"},
      {0, false, 0, "Bitcoin Testnet sandbox", "0 tBTC", "Add 0.1 tBTC test funds"},
      {2, false, 0, "Solana Devnet sandbox", "0 SOL-DEV", "Add 25 SOL-DEV test funds"},
  };
  open();
  // Texts that a refresh must leave alone: the fixed labels, the status line and above all the two
  // fields the user may be typing in.
  const std::string untouched[] = {text(titleLabel), text(subtitleLabel), text(statusLabel),
                                   text(recipientEdit), text(amountEdit), text(sendButton)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.balanceText);
    // The map starts with an entry for no known asset, so a balance must be found by name and not
    // by position. It also makes the size afterwards 2 or 1, depending on whether the selected
    // asset was put in.
    state.Balances = std::map<std::string, double>{{"Testcoin", 7}};
    if (c.present) (*state.Balances)[assets[c.selected].name] = c.balance;
    // Markup characters and quotes, which have to reach the box unchanged.
    state.Identity = "tdtest_<&>\"odd\"";
    selectedAsset = c.selected;
    updateUI();
    EXPECT_EQ(text(assetLabel), c.assetText);
    EXPECT_EQ(text(balanceLabel), c.balanceText);
    EXPECT_EQ(text(faucetButton), c.faucetText);
    EXPECT_EQ(text(identityBox), "tdtest_<&>\"odd\"");
    // Looking the balance up with operator[] would insert a zero entry, and the next save could
    // then write it to the file.
    EXPECT_EQ(state.Balances->size(), c.present ? 2u : 1u) << "a missing balance is not added";
  }
  const std::string after[] = {text(titleLabel), text(subtitleLabel), text(statusLabel),
                               text(recipientEdit), text(amountEdit), text(sendButton)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(after[i], untouched[i]);
}

TEST_F(SimulatorWindow, ActivityBoxJoinsTheLogNewestFirstWithCrLf) {
  struct Case {
    // A log that is absent and one that is empty are different states, yet both must show an empty
    // box.
    std::optional<std::vector<std::string>> log;
    std::string shown;
  };
  // CR LF goes between entries only, so one entry has none. In the last row the final entry is
  // empty, and the separator before it is what ends the text.
  const Case cases[] = {
      {std::nullopt, ""},
      {std::vector<std::string>{}, ""},
      {std::vector<std::string>{"A"}, "A"},
      {std::vector<std::string>{"A", "B", "C"}, "A\r\nB\r\nC"},
      {std::vector<std::string>{"say \"hi\" <b> & \\ — done", ""}, "say \"hi\" <b> & \\ — done\r\n"},
  };
  open();
  for (const auto& c : cases) {
    state.Activity = c.log;
    // The old text makes the empty cases count: a refresh that skipped an empty log would leave
    // "stale" standing. It is set again before updateUI(), which has to refresh the log as well.
    setText(activityBox, "stale");
    updateActivity();
    EXPECT_EQ(text(activityBox), c.shown);
    setText(activityBox, "stale");
    updateUI();
    EXPECT_EQ(text(activityBox), c.shown);
  }
}

TEST_F(SimulatorWindow, HugeTextsFromAHandWrittenStateFileAreShownCutTo64KiB) {
  // The edit controls lay out every character they get: a state file with a
  // 10 MB identity or an 800,000-line log must not freeze the window. The
  // state keeps everything; only what the boxes show is cut.
  open();
  const std::size_t limit = 64 * 1024;
  // 3-byte characters, so a cut at exactly the limit would split one.
  std::string identity = "tdtest_";
  while (identity.size() < 10'000'000) identity += "\xe2\x80\x94";
  state.Identity = identity;
  // Each line is 37 bytes and its separator 2, so the joined log would be about 3.9 million bytes,
  // far beyond the limit.
  std::vector<std::string> log(100'000, "12:00:00  Local faucet added 0.1 tBTC");
  log.front() = "newest";
  state.Activity = log;
  updateUI();

  const std::string shownIdentity = text(identityBox);
  // Together the two bounds accept 65534 to 65536 bytes: a cut may give up at most two bytes, the
  // most it takes to avoid splitting a three-byte character.
  EXPECT_LE(shownIdentity.size(), limit);
  EXPECT_GT(shownIdentity.size(), limit - 3);
  EXPECT_EQ(identity.compare(0, shownIdentity.size(), shownIdentity), 0) << "a prefix, cut between characters";
  const std::string shownLog = text(activityBox);
  EXPECT_LE(shownLog.size(), limit);
  // One line with its separator is 39 bytes, so a margin of 64 accepts a cut at a line's end as
  // well as one inside a line, but not the loss of a second whole line.
  EXPECT_GT(shownLog.size(), limit - 64);
  // rfind with position 0 is a test for a prefix. The newest entry comes first in the vector, so
  // the cut must take the oldest lines.
  EXPECT_EQ(shownLog.rfind("newest\r\n12:00:00  ", 0), 0u);
  EXPECT_EQ(state.Identity.size(), identity.size());
  EXPECT_EQ(state.Activity->size(), 100'000u);

  // A 100-line log is far below the cut and is shown whole.
  state.Activity = std::vector<std::string>(100, "12:00:00  Local faucet added 0.1 tBTC");
  updateActivity();
  // 100 lines of 37 bytes and 99 separators of 2 make 3898.
  EXPECT_EQ(text(activityBox).size(), 100 * 37 + 99 * 2);
}

// ---- commands ------------------------------------------------------------------------

TEST_F(SimulatorWindow, CommandsRunByTheLowWordOfWParam) {
  // One WM_COMMAND and what it must leave behind. The columns that stay the same matter as much: a
  // faucet press must not change the identity, nor a selection the balance.
  struct Case {
    std::uintptr_t wParam;
    std::string status;  // after the command
    std::intptr_t selected;
    double ethBalance;
    bool newIdentity;
    std::size_t boxes;
  };
  // For a control's message the high word holds a notification code. An arbitrary value there
  // shows that only the low word picks the command.
  const std::uintptr_t high = 0xBEEF0000u;
  // The window starts with asset 1 selected and 8 in it. The faucet row therefore ends at 9, one
  // SepoliaETH more, and reset keeps the selection while giving a new identity. The refused send
  // changes nothing but the box count.
  const Case cases[] = {
      {1001, "Bitcoin Testnet selected", 0, 8, false, 0},
      {1002 | high, "Ethereum Sepolia selected", 1, 8, false, 0},
      {1003 | (0x0300u << 16), "Solana Devnet selected", 2, 8, false, 0},
      {0x100000000ull | 1001, "Bitcoin Testnet selected", 0, 8, false, 0},
      {1011 | high, expected::identityStatus, 1, 8, true, 0},
      {1022 | high, expected::readyStatus, 1, 8, false, 1},  // the initial recipient text is refused
      {1023 | high, expected::faucetStatus, 1, 9, false, 0},
      {1024 | high, expected::resetStatus, 1, 8, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wParam);
    fresh();
    // Filled before open(), because start-up already makes an identity. If the numbers did not
    // differ, a new identity could equal the old one and the comparison below would prove nothing.
    fake::randomPool = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};  // each identity differs
    open();
    selectedAsset = 1;
    (*state.Balances)["Ethereum Sepolia"] = 8;
    const std::string identity = state.Identity;
    fake::calls.clear();
    EXPECT_EQ(command(c.wParam), 0);
    EXPECT_EQ(text(statusLabel), c.status);
    EXPECT_EQ(selectedAsset, c.selected);
    EXPECT_EQ(balanceOf("Ethereum Sepolia"), c.ethBalance);
    EXPECT_EQ(state.Identity != identity, c.newIdentity);
    EXPECT_EQ(fake::boxes.size(), c.boxes);
    EXPECT_EQ(callWith("DefWindowProcW"), -1);
  }
}

TEST_F(SimulatorWindow, OtherCommandIdsDoNothing) {
  // Neighbours of the real ids, the ids of the edit boxes, and values whose low word is 0 although
  // higher bits are set. 1020 with 0x0300 in the high word is EN_CHANGE, which an edit field sends
  // on each change of its text, so typing must run nothing.
  const std::uintptr_t ids[] = {0,    1000, 1004, 1010, 1012, 1020, 1020 | (0x0300u << 16),
                                1021, 1025, 1030, 0xFFFF, 1001u << 16, 0x100000000ull};
  open();
  const WalletState before = state;
  for (auto wParam : ids) {
    fake::calls.clear();
    EXPECT_EQ(command(wParam), 0) << wParam;
    // Not a single call to Windows: no refresh, no box, no file access and no DefWindowProcW
    // either. The front() in the message is evaluated only when the check fails, when the log has
    // an entry.
    EXPECT_TRUE(fake::calls.empty()) << wParam << ": " << fake::calls.front();
  }
  EXPECT_EQ(state.Identity, before.Identity);
  EXPECT_EQ(*state.Balances, *before.Balances);
  EXPECT_EQ(state.Activity, before.Activity);
  EXPECT_EQ(text(statusLabel), expected::readyStatus);
}

TEST_F(SimulatorWindow, OtherMessagesGoToDefWindowProc) {
  // A message the window does not handle itself and the one log line it must cause.
  struct Case {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    const char* logged;
  };
  const Case cases[] = {
      {0x000F, 0, 0, "DefWindowProcW 0x10001 msg=0xf w=0x0 l=0x0"},                // WM_PAINT
      {0x0024, 0, 0x1234, "DefWindowProcW 0x10001 msg=0x24 w=0x0 l=0x1234"},       // WM_GETMINMAXINFO
      {0x0138, 0x77, 0x10002, "DefWindowProcW 0x10001 msg=0x138 w=0x77 l=0x10002"},  // WM_CTLCOLORSTATIC
      {0x0112, 0xF020, -1, "DefWindowProcW 0x10001 msg=0x112 w=0xf020 l=0xffffffffffffffff"},
  };
  open();
  for (const auto& c : cases) {
    fake::calls.clear();
    // The default's result must come back unchanged, since Windows acts on it; for
    // WM_CTLCOLORSTATIC, for example, it is the background brush.
    EXPECT_EQ(wndProc(mainWindow, c.message, c.wParam, c.lParam), fake::defWindowProcResult);
    EXPECT_EQ(fake::calls, std::vector<std::string>{c.logged});
  }
}

TEST_F(SimulatorWindow, NewIdentityTwiceGivesTwoIdentitiesAndTwoLogLines) {
  fake::randomPool = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  open();
  const std::string first = state.Identity;
  const std::string line = stamp + expected::identityLine;
  std::vector<std::string> seen;
  for (int press = 0; press < 2; ++press) {
    // Clears the log so that each press is judged by its own calls; otherwise the first save could
    // stand in for a missing second one.
    fake::calls.clear();
    EXPECT_EQ(command(1011), 0);
    seen.push_back(state.Identity);
    EXPECT_EQ(state.Identity.size(), 33u);
    EXPECT_EQ(text(identityBox), state.Identity);
    EXPECT_EQ(text(statusLabel), expected::identityStatus);
    EXPECT_TRUE(stateWritten()) << "stored at once";
    WalletState saved;
    ASSERT_TRUE(decodeState(fake::fileBytes(stateFile), saved));
    EXPECT_EQ(saved.Identity, state.Identity);
    EXPECT_TRUE(fake::boxes.empty());
  }
  EXPECT_NE(seen[0], first);
  EXPECT_NE(seen[1], seen[0]);
  // The fake clock gives both presses the same stamp, so the two lines are equal, and both must
  // stay: the log does not merge repeats. New lines go in front of the two default ones.
  EXPECT_EQ(activity(), (std::vector<std::string>{line, line, expected::defaultTop, expected::defaultBottom}));
  EXPECT_EQ(text(activityBox), line + "\r\n" + line + "\r\n" + expected::defaultTop + "\r\n" + expected::defaultBottom);
  EXPECT_EQ(text(balanceLabel), "1.25 tBTC") << "balances stay";
}

// ---- text wrappers ---------------------------------------------------------------------

TEST_F(SimulatorWindow, GetWindowTextReadsTheWholeTextAsUtf8) {
  // The UTF-16 text a control holds and the UTF-8 that must be read from it.
  struct Case {
    std::u16string held;
    std::string read;
  };
  // Spaces at the ends and capitals come back as they are. The emoji is a surrogate pair in UTF-16
  // and has to become one character; half a pair has no UTF-8 form and reads as U+FFFD, the bytes
  // EF BF BD.
  const Case cases[] = {
      {u"Amount", "Amount"},
      {u"", ""},
      {u"  TDTEST_Bob — \u00e9\U0001F600 ", "  TDTEST_Bob — é😀 "},
      {std::u16string(u"x\xD800y"), "x\xEF\xBF\xBDy"},  // an unpaired surrogate
  };
  open();
  for (const auto& c : cases) {
    // Puts the text straight into the fake window, so the reading side is checked without relying
    // on setText().
    fake::findWindow(amountEdit)->text = c.held;
    EXPECT_EQ(getWindowText(amountEdit), c.read);
  }
  EXPECT_EQ(getWindowText(0x9999), "") << "a failed length reads as empty";
}

TEST_F(SimulatorWindow, SetTextAndMessageBoxPassUtf16) {
  open();
  fake::calls.clear();
  setText(statusLabel, "Sandbox — reset");
  EXPECT_EQ(fake::findWindow(statusLabel)->text, u"Sandbox \u2014 reset");
  setText(statusLabel, std::string("a\0b", 3));  // UTF-16 cannot carry it: a null pointer
  // 0x10011 is the status line: the main window is 0x10001 and this is the sixteenth control after
  // it.
  EXPECT_EQ(fake::calls.back(), "SetWindowTextW 0x10011 NULL");
  messageBox("One\n\nTwo — three", "Tindlewick Testnet", 0x30);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].owner, mainHandle);
  EXPECT_EQ(fake::boxes[0].text, u"One\n\nTwo \u2014 three");
  EXPECT_EQ(fake::boxes[0].caption, u"Tindlewick Testnet");
  EXPECT_EQ(fake::boxes[0].flags, 0x30u);
}

// ---- what the sandbox reads and shows (app/sandbox/view.h) ----------------------------

TEST_F(SimulatorWindow, TheSandboxsViewIsTheSendFieldsAWarningBoxAndTheStatusLine) {
  open();
  // Outer spaces and the two-byte character must come through untouched, as must the comma in the
  // amount: the view hands over what was typed and does not judge it.
  type(recipientEdit, " tdtest_r\xC3\xA9 ");
  type(amountEdit, "1,5");
  EXPECT_EQ(recipientText(), " tdtest_r\xC3\xA9 ");
  EXPECT_EQ(amountText(), "1,5");

  clearSendFields();
  EXPECT_EQ(text(recipientEdit), "");
  EXPECT_EQ(text(amountEdit), "");

  setStatus("Status \xE2\x80\x94 set");
  EXPECT_EQ(text(statusLabel), "Status \xE2\x80\x94 set");
  EXPECT_EQ(text(amountEdit), "") << "the status line only";

  showRefusal("Enter a valid positive test amount.", SendField::Amount);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].owner, mainHandle) << "modal to the window";
  EXPECT_EQ(fake::utf8(fake::boxes[0].text), "Enter a valid positive test amount.");
  EXPECT_EQ(fake::utf8(fake::boxes[0].caption), expected::refusalCaption);
  EXPECT_EQ(fake::boxes[0].flags, 0x30u);  // MB_OK | MB_ICONWARNING
}

TEST_F(SimulatorWindow, SendButtonReadsTheFieldsAndShowsTheOutcome) {
  open();
  // The fields' initial texts: the recipient is refused, in a warning box.
  EXPECT_EQ(command(1022), 0);
  // An ASSERT, since boxes[0] is read next.
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::utf8(fake::boxes[0].text), expected::recipientRefusal);
  EXPECT_EQ(fake::utf8(fake::boxes[0].caption), expected::refusalCaption);
  EXPECT_EQ(fake::boxes[0].flags, 0x30u);
  EXPECT_EQ(fake::boxes[0].owner, mainHandle);
  EXPECT_EQ(text(statusLabel), expected::readyStatus);

  type(recipientEdit, "tdtest_alice");
  type(amountEdit, "0.5");
  EXPECT_EQ(command(1022), 0);
  // Still the one box from the refused press: a send that succeeds reports in the status line
  // only.
  EXPECT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(text(recipientEdit), "");
  EXPECT_EQ(text(amountEdit), "");
  // 1.25 - 0.5 = 0.75, shown at once without a separate refresh by the test.
  EXPECT_EQ(text(balanceLabel), "0.75 tBTC");
  EXPECT_EQ(text(activityBox), stamp + "Simulated send: 0.5 tBTC to tdtest_alice\r\n" + expected::defaultTop +
                                  "\r\n" + expected::defaultBottom);
  EXPECT_EQ(text(statusLabel), expected::sendStatus);
}

TEST(WindowWords, LowAndHighWordsAreUnsigned16BitHalves) {
  // 0x02BC03E8 splits into 0x03E8 = 1000 and 0x02BC = 700. A word of 0xFFFF must give 65535 and
  // not -1, and in the last row the bits above the lower 32 are dropped, leaving 2 and 1.
  const struct {
    std::uintptr_t value;
    std::uint32_t low, high;
  } cases[] = {
      {0, 0, 0},
      {0x02BC03E8, 1000, 700},
      {0xFFFFFFFF, 65535, 65535},
      {0xFFFFFFFF00010002ull, 2, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loword(c.value), c.low);
    EXPECT_EQ(hiword(c.value), c.high);
  }
}

// ---- start-up and message loop ---------------------------------------------------------

TEST_F(SimulatorWindow, StartUpRegistersTheClassAndOpensTheWindow) {
  open();
  ASSERT_EQ(fake::classes.size(), 1u);
  const win::WNDCLASSEX& cls = fake::classes[0].record;
  // The size of WNDCLASSEXW in a 64-bit build. Windows uses cbSize to recognize the structure, so
  // a record laid out differently would be refused.
  EXPECT_EQ(cls.cbSize, 80u);
  EXPECT_EQ(cls.style, 0u);
  EXPECT_EQ(cls.lpfnWndProc, &wndProc);
  EXPECT_EQ(cls.cbClsExtra, 0);
  EXPECT_EQ(cls.cbWndExtra, 0);
  EXPECT_EQ(cls.hInstance, 0x400000u);
  EXPECT_EQ(cls.hIcon, 0u);
  EXPECT_EQ(cls.hCursor, fake::arrowCursor);
  // A system colour is passed as its index plus one: COLOR_WINDOW is 5, hence 6.
  EXPECT_EQ(cls.hbrBackground, 6u);
  EXPECT_EQ(cls.lpszMenuName, nullptr);
  EXPECT_EQ(fake::classes[0].name, u"TindlewickTestnetWindow");
  EXPECT_EQ(cls.hIconSm, 0u);

  const fake::Window& w = fake::windows[0];
  EXPECT_EQ(w.className, "TindlewickTestnetWindow");
  EXPECT_EQ(fake::utf8(w.text), "Tindlewick — Testnet wallet simulator");
  // WS_OVERLAPPEDWINDOW (0x00CF0000) with WS_VISIBLE (0x10000000).
  EXPECT_EQ(w.style, 0x10CF0000u);
  EXPECT_EQ(w.exStyle, 0u);
  EXPECT_EQ(w.created, (fake::Rect{win::CW_USEDEFAULT, win::CW_USEDEFAULT, 900, 640}));
  EXPECT_EQ(w.parent, 0u);
  EXPECT_EQ(w.id, 0u);
  EXPECT_EQ(w.instance, 0x400000u);

  // In order: state, module, cursor, class, window (with its controls), show, loop.
  const int steps[] = {callWith("readFile " + stateFile),
                       callWith("GetModuleHandleW"),
                       callWith("LoadCursorW instance=0x0 name=0x7f00"),
                       callWith("RegisterClassExW TindlewickTestnetWindow"),
                       callWith("CreateWindowExW class=TindlewickTestnetWindow"),
                       callWith("ShowWindow 0x10001 5"),
                       callWith("UpdateWindow 0x10001"),
                       // the recipient's text selected only now, the field laid out
                       callWith("SendMessageW 0x1000b msg=0xb1 w=0x0 l=0xffffffffffffffff"),
                       callWith("GetMessageW -> 0")};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    // Checked apart from the order, because a missing first step would give -1, which is less than
    // any position and would pass the comparison below.
    EXPECT_GE(steps[i], 0) << i;
    if (i > 0) {
      EXPECT_LT(steps[i - 1], steps[i]) << i;
    }
  }
  EXPECT_FALSE(stateWritten()) << "start-up saves nothing";

  // The first WM_SIZE came with the 892 x 613 client area.
  EXPECT_EQ(fake::findWindow(activityBox)->rect, (fake::Rect{406, 300, 464, 249}));
  EXPECT_EQ(fake::findWindow(statusLabel)->rect, (fake::Rect{22, 577, 848, 22}));
  // And the display shows the fresh sandbox.
  EXPECT_EQ(text(assetLabel), "Bitcoin Testnet sandbox");
  EXPECT_EQ(text(balanceLabel), "1.25 tBTC");
  EXPECT_EQ(text(identityBox), firstIdentity);
  EXPECT_EQ(text(faucetButton), "Add 0.1 tBTC test funds");
  EXPECT_EQ(text(activityBox), expected::defaultTop + "\r\n" + expected::defaultBottom);
  EXPECT_EQ(text(statusLabel), expected::readyStatus);
}

TEST_F(SimulatorWindow, StartUpShowsTheSavedState) {
  // Balances for the other two assets are left out and the time is empty; the file must still
  // load, and the values given must replace the defaults.
  fake::putFile(stateFile,
                "{\"identity\": \"tdtest_local_saved\", \"balances\": {\"Bitcoin Testnet\": 2.5}, "
                "\"activity\": [\"one\", \"two\"], \"updated_at\": \"\"}");
  open();
  EXPECT_EQ(text(identityBox), "tdtest_local_saved");
  EXPECT_EQ(text(balanceLabel), "2.5 tBTC");
  EXPECT_EQ(text(activityBox), "one\r\ntwo");
  // Showing a saved state must not write it back; storing is left to later changes and to closing.
  EXPECT_FALSE(stateWritten());
}

TEST_F(SimulatorWindow, StartUpEndsQuietlyWhenTheClassOrWindowCannotBeMade) {
  for (const bool classFails : {true, false}) {
    SCOPED_TRACE(classFails ? "class" : "window");
    fresh();
    fake::registerClassFails = classFails;
    // Call 0 of CreateWindowExW is the main window, so no control is ever attempted.
    if (!classFails) fake::createWindowFailing = {0};
    EXPECT_EQ(runSimulator(), 0);
    // Without a class the window must not even be tried; with one, the attempt must show in the
    // log, which proves that the second round failed where it was meant to.
    EXPECT_EQ(callWith("CreateWindowExW") >= 0, !classFails);
    EXPECT_EQ(mainWindow, 0u);
    EXPECT_EQ(callWith("ShowWindow"), -1);
    EXPECT_EQ(callWith("GetMessageW"), -1);
    EXPECT_TRUE(fake::boxes.empty());
    EXPECT_FALSE(stateWritten());
    // Also no file by some other route: a run that never had a window leaves the disk as it was.
    EXPECT_TRUE(fake::files.empty());
  }
}

TEST_F(SimulatorWindow, MessageLoopEndsOnQuitAndOnError) {
  const win::MSG faucet{mainHandle, win::WM_COMMAND, 1023, 0, 0, {}, 0};
  const win::MSG reset{mainHandle, win::WM_COMMAND, 1024, 0, 0, {}, 0};
  const win::MSG quit{0, win::WM_QUIT, 0, 0, 0, {}, 0};
  // Each queue entry pairs the result GetMessageW is to give with the message it delivers.
  struct Case {
    std::vector<fake::Queued> queue;
    std::size_t dispatched;
    // Entries never fetched. A reset left in the queue shows that the loop stopped at the entry
    // before it.
    std::size_t left;
    double btc;
  };
  // In the first row the faucet runs, the 0 ends the loop and the reset stays queued: one
  // dispatched, one left. GetMessageW answers -1 on an error, which a loop testing only for
  // non-zero would take for a message. Balances are written as 1.25 + 0.1 because they are
  // compared exactly and must repeat the same floating-point additions.
  const Case cases[] = {
      {{{1, faucet}, {0, quit}, {1, reset}}, 1, 1, 1.25 + 0.1},
      {{{1, faucet}, {-1, win::MSG{}}, {1, reset}}, 1, 1, 1.25 + 0.1},
      {{{-1, win::MSG{}}, {1, reset}}, 0, 1, 1.25},
      {{{7, faucet}, {1, faucet}}, 2, 0, 1.25 + 0.1 + 0.1},  // any positive result is a message
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue.size());
    fresh();
    fake::queue.assign(c.queue.begin(), c.queue.end());
    EXPECT_EQ(runSimulator(), 0);
    EXPECT_EQ(fake::dispatched.size(), c.dispatched);
    EXPECT_EQ(fake::queue.size(), c.left);
    EXPECT_EQ(balanceOf("Bitcoin Testnet"), c.btc);
    // Each message is translated, then dispatched.
    std::vector<std::string> pumped;
    // Keeps only the two pump calls, since handling a command logs many others in between.
    for (const auto& call : fake::calls)
      if (call.rfind("TranslateMessage ", 0) == 0 || call.rfind("DispatchMessageW ", 0) == 0)
        pumped.push_back(call);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.dispatched; ++i) {
      expected.push_back("TranslateMessage 0x10001 msg=0x111");
      expected.push_back("DispatchMessageW 0x10001 msg=0x111");
    }
    EXPECT_EQ(pumped, expected);
    EXPECT_TRUE(fake::quitCodes.empty()) << "ended without WM_DESTROY";
  }
}

// ---- the keyboard: dialog manager, default button, focus -------------------------------

TEST_F(SimulatorWindow, TheDialogManagerSeesEachMessageFirstAndOnlyWhatItLeavesIsDispatched) {
  // Tab, a typed letter and a command, one for each way a message can be treated. The literal
  // window handles are the eleventh and twelfth windows made, the recipient and amount fields.
  constexpr std::uint32_t WM_KEYDOWN = 0x0100, WM_CHAR = 0x0102;
  const win::MSG tab{0x1000b, WM_KEYDOWN, 0x09, 0, 0, {}, 0};     // recipientEdit
  const win::MSG letter{0x1000c, WM_CHAR, 'a', 0, 0, {}, 0};      // amountEdit
  const win::MSG faucet{mainHandle, win::WM_COMMAND, 1023, 0, 0, {}, 0};
  struct Case {
    std::vector<std::uint32_t> takes;  // what the dialog manager handles itself
    std::vector<std::string> pumped;
    double btc;
  };
  const std::string tabAsked = "IsDialogMessageW 0x10001 0x1000b msg=0x100";
  const std::string letterAsked = "IsDialogMessageW 0x10001 0x1000c msg=0x102";
  const std::string faucetAsked = "IsDialogMessageW 0x10001 0x10001 msg=0x111";
  // A message that is taken leaves only its IsDialogMessageW line; one that is not is then
  // translated and dispatched before the next is asked about. The first argument is the main
  // window each time, whichever control the message is for. With nothing taken or only Tab taken,
  // the faucet runs once through the dispatch.
  const Case cases[] = {
      {{WM_KEYDOWN},
       {tabAsked, letterAsked, "TranslateMessage 0x1000c msg=0x102", "DispatchMessageW 0x1000c msg=0x102",
        faucetAsked, "TranslateMessage 0x10001 msg=0x111", "DispatchMessageW 0x10001 msg=0x111"},
       1.25 + 0.1},
      {{},
       {tabAsked, "TranslateMessage 0x1000b msg=0x100", "DispatchMessageW 0x1000b msg=0x100",
        letterAsked, "TranslateMessage 0x1000c msg=0x102", "DispatchMessageW 0x1000c msg=0x102",
        faucetAsked, "TranslateMessage 0x10001 msg=0x111", "DispatchMessageW 0x10001 msg=0x111"},
       1.25 + 0.1},
      // Taken, it ran there (in Windows): dispatching it again would add funds twice.
      {{WM_KEYDOWN, WM_CHAR, win::WM_COMMAND}, {tabAsked, letterAsked, faucetAsked}, 1.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.takes.size());
    fresh();
    fake::dialogTakes = c.takes;
    fake::queue = {{1, tab}, {1, letter}, {1, faucet}};
    EXPECT_EQ(runSimulator(), 0);
    std::vector<std::string> pumped;
    for (const auto& call : fake::calls)
      if (call.rfind("IsDialogMessageW ", 0) == 0 || call.rfind("TranslateMessage ", 0) == 0 ||
          call.rfind("DispatchMessageW ", 0) == 0)
        pumped.push_back(call);
    EXPECT_EQ(pumped, c.pumped);
    EXPECT_EQ(balanceOf("Bitcoin Testnet"), c.btc);
  }
}

TEST_F(SimulatorWindow, EnterPressesTheFocusedButtonElseTheSend) {
  // The answer to DM_GETDEFID has DC_HASDEFID (0x534B) in the high word and the button's id in the
  // low word; without the high word the dialog manager would not take the id as valid.
  constexpr std::intptr_t hasDefId = std::intptr_t{0x534B} << 16;
  struct Case {
    // An address, because the rows are built before open() has given the controls their handles.
    win::Handle* focus;  // nullptr: nothing has the focus
    std::intptr_t id;
  };
  // A focused button answers with its own id, so Enter presses that button. The edit boxes, the
  // window itself and no focus at all fall back to 1022, the send.
  const Case cases[] = {
      {nullptr, 1022},        {&recipientEdit, 1022}, {&amountEdit, 1022},
      {&identityBox, 1022},   {&activityBox, 1022},   {&mainWindow, 1022},
      {&sendButton, 1022},    {&btcButton, 1001},     {&ethButton, 1002},
      {&solButton, 1003},     {&newIdentityButton, 1011}, {&faucetButton, 1023},
      {&resetButton, 1024},
  };
  open();
  for (const auto& c : cases) {
    fake::focus = c.focus ? *c.focus : 0;
    SCOPED_TRACE(fake::focus);
    fake::calls.clear();
    EXPECT_EQ(wndProc(mainWindow, win::DM_GETDEFID, 0, 0), hasDefId | c.id);
    EXPECT_EQ(callWith("DefWindowProcW"), -1);
  }
  // What the dialog manager then sends for Enter runs the send; for Esc
  // (IDCANCEL, 2) nothing.
  fake::focus = amountEdit;
  const auto before = state.Activity;
  EXPECT_EQ(command(2), 0);
  EXPECT_EQ(fake::boxes.size(), 0u);
  EXPECT_EQ(state.Activity, before);
  // Takes the id from the real answer instead of writing 1022 again, so the question and the
  // command it leads to are tried as one path.
  const auto defId = static_cast<std::uintptr_t>(wndProc(mainWindow, win::DM_GETDEFID, 0, 0));
  EXPECT_EQ(command(loword(defId)), 0);
  EXPECT_EQ(fake::boxes.size(), 1u) << "the initial recipient is refused: the send ran";
}

TEST_F(SimulatorWindow, TheFocusStartsInTheRecipientAndComesBackWhereItWas) {
  // The low word of WM_ACTIVATE's wParam says how the window is activated, the high word whether
  // it is minimized; 0x10000 sets just the latter.
  constexpr std::uintptr_t active = 1, clickActive = 2, minimized = 0x10000;
  // Start 0 and end -1 are what EM_SETSEL takes to select the whole text.
  const fake::Window::Selection all{0, -1};
  open();
  // The first activation, as the window was made.
  EXPECT_EQ(fake::focus, recipientEdit);
  EXPECT_EQ(fake::findWindow(recipientEdit)->selection, all);
  EXPECT_EQ(text(recipientEdit), "Recipient: tdtest_...");

  struct Case {
    const char* what;
    win::Handle focusWhenLeft;  // where the focus is as the window loses the activation
    std::uintptr_t deactivation;
    std::uintptr_t activation;
    win::Handle focusAfter;
  };
  constexpr std::uintptr_t inactive = win::WA_INACTIVE;
  // Each row leaves the window from where the row before came back.
  const Case cases[] = {
      {"the amount field, Alt+Tab back", amountEdit, inactive, active, amountEdit},
      {"a button, clicked back", faucetButton, inactive, clickActive, faucetButton},
      {"the focus on the window itself: the last control", mainWindow, inactive, active, faucetButton},
      {"no focus", 0, inactive, active, faucetButton},
      {"someone else's window", 0x60001, inactive, active, faucetButton},
      // Minimizing deactivates with the minimized flag in the high word.
      {"a minimized deactivation: the recipient field, minimized and restored", recipientEdit,
       inactive | minimized, active, recipientEdit},
      {"the read-only log", activityBox, inactive, active, activityBox},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake::focus = c.focusWhenLeft;
    EXPECT_EQ(wndProc(mainWindow, win::WM_ACTIVATE, c.deactivation, 0x60001), 0);
    // Clears the focus between the two messages, as while another program is in front, so a focus
    // found afterwards must have been set by the activation.
    fake::focus = 0;
    fake::calls.clear();
    EXPECT_EQ(wndProc(mainWindow, win::WM_ACTIVATE, c.activation, 0x60001), 0);
    EXPECT_EQ(fake::focus, c.focusAfter);
    EXPECT_EQ(callWith("DefWindowProcW"), -1) << "the default would focus the window itself";
    // 0xb1 is EM_SETSEL: selecting the whole text belongs to the first activation only, since
    // later the next key would overwrite what the user had typed.
    EXPECT_EQ(callWith("msg=0xb1"), -1) << "the caret stays where the user left it";
  }

  // Activated while minimized: the default path, the focus untouched; when
  // the window itself gets the focus (restored), it passes it on.
  fake::focus = 0;
  fake::calls.clear();
  EXPECT_EQ(wndProc(mainWindow, win::WM_ACTIVATE, active | minimized, 0), fake::defWindowProcResult);
  EXPECT_EQ(fake::focus, 0u);
  fake::focus = mainWindow;
  EXPECT_EQ(wndProc(mainWindow, win::WM_SETFOCUS, 0, 0), 0);
  // The log was the last control remembered, in the final row above, and the minimized activation
  // must not have changed that.
  EXPECT_EQ(fake::focus, activityBox);
}

// A control that could not be made has the handle 0, which GetFocus also
// answers when no window of the thread has the focus: no focus is then
// taken for that control, and the field that had the focus gets it back.
TEST_F(SimulatorWindow, NoFocusIsNotTakenForAControlThatCouldNotBeMade) {
  constexpr std::uintptr_t active = 1;
  fake::createWindowFailing = {16};  // the status line
  open();
  ASSERT_EQ(statusLabel, 0u);
  // The amount field must come first: the second round leaves with no focus, and only the field
  // remembered in the first can then come back. If the focus 0 were matched with the status line's
  // handle 0, that field would be lost.
  for (const win::Handle focusWhenLeft : {amountEdit, win::Handle{0}}) {
    SCOPED_TRACE(focusWhenLeft == 0 ? "left with no focus" : "left from the amount field");
    fake::focus = focusWhenLeft;
    EXPECT_EQ(wndProc(mainWindow, win::WM_ACTIVATE, win::WA_INACTIVE, 0x60001), 0);
    fake::focus = 0;
    EXPECT_EQ(wndProc(mainWindow, win::WM_ACTIVATE, active, 0x60001), 0);
    EXPECT_EQ(fake::focus, amountEdit);
  }
}

// Three kinds of refusal, each leading to the field the user has to correct.
TEST_F(SimulatorWindow, ARefusedSendPutsTheFocusOnTheFieldAtFault) {
  struct Case {
    const char* recipient;
    const char* amount;
    const std::string* message;
    win::Handle* field;
  };
  // With a bad recipient and a bad amount together, the recipient is reported first. 1.2500001 is
  // a valid amount but just over the starting balance of 1.25, and it too leads to the amount
  // field.
  const Case cases[] = {
      {"Recipient: tdtest_...", "Amount", &expected::recipientRefusal, &recipientEdit},
      {"0x9f2c4e1b", "0.1", &expected::recipientRefusal, &recipientEdit},
      {"tdtest_bob", "Amount", &expected::amountRefusal, &amountEdit},
      {"tdtest_bob", "-1", &expected::amountRefusal, &amountEdit},
      {"tdtest_bob", "1.2500001", &expected::balanceRefusal, &amountEdit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.message + " / " + c.amount);
    fresh();
    open();
    type(recipientEdit, c.recipient);
    type(amountEdit, c.amount);
    // Start-up has already selected the recipient's whole text, so that is cleared first; the
    // selection found later then comes from the refusal.
    fake::findWindow(recipientEdit)->selection = {};
    fake::focus = sendButton;  // pressed with the mouse or Space
    win::Handle focusWhileOpen = 0;
    // Runs while the message box is open and notes who has the focus at that moment; it writes to
    // a local of this round, so it is set anew for each row.
    fake::whileBoxOpen = [&focusWhileOpen](const fake::Box&) { focusWhileOpen = fake::focus; };
    fake::calls.clear();
    EXPECT_EQ(command(1022), 0);
    ASSERT_EQ(fake::boxes.size(), 1u);
    EXPECT_EQ(fake::utf8(fake::boxes[0].text), *c.message);
    EXPECT_EQ(focusWhileOpen, fake::boxHandle);
    EXPECT_EQ(fake::focus, *c.field);
    EXPECT_EQ(fake::findWindow(*c.field)->selection, (fake::Window::Selection{0, -1}));
    const int box = callWith("MessageBoxW");
    const int focus = callWith("SetFocus " + fake::hex(*c.field));
    // The field must get the focus after the box has closed. The box takes the focus while it is
    // open, so setting it earlier would not settle where it ends up.
    EXPECT_TRUE(box >= 0 && focus > box) << box << " " << focus;
    // Unlike a send that succeeds, a refused one does not clear the fields, so the user can
    // correct the entry instead of typing it again.
    EXPECT_EQ(text(*c.field), c.field == &recipientEdit ? c.recipient : c.amount) << "kept, selected";
  }
}

TEST_F(SimulatorWindow, ClosingTheWindowSavesAndEndsTheRun) {
  // A faucet press, so that there is a change to find in the file, and then the close. No quit
  // message is queued: it has to come from the window's own destruction.
  fake::queue = {
      {1, win::MSG{mainHandle, win::WM_COMMAND, 1023, 0, 0, {}, 0}},
      {1, win::MSG{mainHandle, win::WM_CLOSE, 0, 0, 0, {}, 0}},
  };
  EXPECT_EQ(runSimulator(), 0);
  EXPECT_EQ(fake::quitCodes, std::vector<std::int32_t>{0});
  EXPECT_EQ(fake::deletedObjects, (std::vector<win::Handle>{firstFont, secondFont}));
  // Two queued messages, then the 0 of the posted quit: closing must lead through WM_DESTROY to
  // the end of the loop with no further message.
  EXPECT_EQ(fake::callsStartingWith("GetMessageW "),
            (std::vector<std::string>{"GetMessageW -> 1", "GetMessageW -> 1", "GetMessageW -> 0"}));
  WalletState saved;
  ASSERT_TRUE(decodeState(fake::fileBytes(stateFile), saved));
  // The balance and the newest log line come from the file, so the press made just before closing
  // was kept.
  EXPECT_EQ(saved.Balances->at("Bitcoin Testnet"), 1.25 + 0.1);
  EXPECT_EQ(saved.Activity->front(), stamp + "Local faucet added 0.1 tBTC");
}

}  // namespace
}  // namespace sim
