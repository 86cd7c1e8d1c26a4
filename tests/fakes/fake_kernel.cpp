// Fakes of the bound kernel32 and random-source procedures, and MessageBoxW.
// Call-log lines:
//   "MessageBoxW owner=<h> flags=<f> caption=<utf8> text=<utf8>"
//   "FormatMessageW code=<c> lang=<l>"   "GetModuleHandleW"
//   "MoveFileExW <path> -> <new or NULL> flags=<f>"
//   "ProcessPrng <n>"   "BCryptGenRandom <n> flags=<f>"
#include <cstring>

#include "tests/fakes/fake.h"

namespace fake {

// Message boxes, system error texts, removal at restart and random bytes are acted out in memory.
// Tests set answers, systemMessages and randomPool or switch a random source off; the calls read
// these and leave their traces in boxes, messageLanguages, restartMarks and the log. Both random
// sources draw on one pool with one cursor, so the order of their calls decides which bytes each
// gets.
std::vector<Box> boxes;
std::deque<std::int32_t> answers;
std::function<void(const Box&)> whileBoxOpen;
std::map<std::uint32_t, std::u16string> systemMessages;
std::vector<std::uint32_t> messageLanguages;
std::vector<std::uint8_t> randomPool;
bool processPrngWorks = true;
bool bcryptWorks = true;
std::vector<std::string> restartMarks;

namespace {

std::size_t randomCursor = 0;

// The texts keep the CR LF that FormatMessageW puts at the end, so callers meet the same ending as
// on Windows.
const std::map<std::uint32_t, std::u16string> defaultMessages = {
    {2, u"The system cannot find the file specified.\r\n"},
    {3, u"The system cannot find the path specified.\r\n"},
    {5, u"Access is denied.\r\n"},
    {6, u"The handle is invalid.\r\n"},
    {32, u"The process cannot access the file because it is being used by another process.\r\n"},
    {39, u"The disk is full.\r\n"},
    {112, u"There is not enough space on the disk.\r\n"},
    {1006, u"The volume for a file has been externally altered so that the opened file is no longer valid.\r\n"},
};

std::string hex(std::uintptr_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

std::int32_t fakeMessageBoxW(win::Handle owner, const char16_t* text, const char16_t* caption,
                             std::uint32_t type) {
  Box b{owner, text ? text : u"", caption ? caption : u"", type};
  boxes.push_back(b);
  calls.push_back("MessageBoxW owner=" + hex(owner) + " flags=" + hex(type) + " caption=" +
                  utf8(b.caption) + " text=" + utf8(b.text));
  // Runs after the box is recorded but before its answer is taken, so the hook can still queue the
  // answer for this very box. It gets the local copy, which stays valid if a nested box makes the
  // boxes vector grow.
  if (whileBoxOpen) whileBoxOpen(b);
  // Each box uses up one answer, oldest first; with none queued it is as if OK were pressed.
  if (answers.empty()) return win::IDOK;
  const auto a = answers.front();
  answers.pop_front();
  return a;
}

std::uint32_t fakeFormatMessageW(std::uint32_t flags, const void*, std::uint32_t code, std::uint32_t lang,
                                 char16_t* buffer, std::uint32_t size, void*) {
  calls.push_back("FormatMessageW code=" + std::to_string(code) + " lang=" + hex(lang) +
                  " flags=" + hex(flags) + " size=" + std::to_string(size));
  messageLanguages.push_back(lang);
  auto it = systemMessages.find(code);
  // The text must fit with its NUL, or nothing is written. Code 5 has 19 characters including CR
  // LF: a size of 20 returns 19, the length without the NUL, and a size of 19 returns 0, as an
  // unknown code does.
  if (it == systemMessages.end() || it->second.size() + 1 > size) return 0;
  std::memcpy(buffer, it->second.c_str(), (it->second.size() + 1) * sizeof(char16_t));
  return static_cast<std::uint32_t>(it->second.size());
}

win::Handle fakeGetModuleHandleW(const char16_t*) {
  calls.push_back("GetModuleHandleW");
  return 0x400000;
}

std::int32_t fakeMoveFileExW(const char16_t* existing, const char16_t* replacement, std::uint32_t flags) {
  calls.push_back("MoveFileExW " + utf8(existing ? existing : u"") + " -> " +
                  (replacement ? utf8(replacement) : std::string("NULL")) + " flags=" + hex(flags));
  // Only a removal at restart succeeds, with exactly this flag and no new name. Other moves return
  // 0 and leave no mark, and no file is touched in either case.
  if (flags == win::MOVEFILE_DELAY_UNTIL_REBOOT && replacement == nullptr && existing != nullptr) {
    restartMarks.push_back(utf8(existing));
    return 1;
  }
  return 0;
}

void fillRandom(std::uint8_t* buffer, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // The cursor runs on across calls and wraps at the end of the pool: with 10 bytes, a draw of 8
    // and then one of 4 takes positions 8, 9, 0 and 1. An empty pool gives 0, 1, 2 and so on,
    // afresh in each call.
    buffer[i] = randomPool.empty() ? static_cast<std::uint8_t>(i) : randomPool[randomCursor % randomPool.size()];
    ++randomCursor;
  }
}

std::int32_t fakeProcessPrng(std::uint8_t* buffer, std::size_t count) {
  calls.push_back("ProcessPrng " + std::to_string(count));
  if (!processPrngWorks) return 0;
  fillRandom(buffer, count);
  return 1;
}

std::int32_t fakeBCryptGenRandom(win::Handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t flags) {
  calls.push_back("BCryptGenRandom " + std::to_string(count) + " flags=" + hex(flags));
  // Success is 0 and failure negative here, the reverse of ProcessPrng's 1 and 0.
  if (!bcryptWorks) return static_cast<std::int32_t>(0xC0000001u);  // STATUS_UNSUCCESSFUL
  fillRandom(buffer, count);
  return 0;
}

struct Init {
  Init() {
    setProc(win::Proc::MessageBoxW, reinterpret_cast<void*>(&fakeMessageBoxW));
    setProc(win::Proc::FormatMessageW, reinterpret_cast<void*>(&fakeFormatMessageW));
    setProc(win::Proc::GetModuleHandleW, reinterpret_cast<void*>(&fakeGetModuleHandleW));
    setProc(win::Proc::MoveFileExW, reinterpret_cast<void*>(&fakeMoveFileExW));
    setProc(win::Proc::ProcessPrng, reinterpret_cast<void*>(&fakeProcessPrng));
    setProc(win::Proc::BCryptGenRandom, reinterpret_cast<void*>(&fakeBCryptGenRandom));
    // Gives a test that runs before any reset its defaults. defaultMessages is defined above init
    // in this file, so it is already constructed; it must stay above.
    systemMessages = defaultMessages;
    randomPool = {0x4f, 0x1c, 0x9a, 0x07, 0xe2, 0xb8, 0x5d, 0x31, 0x60, 0xab};
    onReset([] {
      boxes.clear();
      answers.clear();
      whileBoxOpen = nullptr;
      systemMessages = defaultMessages;
      messageLanguages.clear();
      randomPool = {0x4f, 0x1c, 0x9a, 0x07, 0xe2, 0xb8, 0x5d, 0x31, 0x60, 0xab};
      // Rewound along with the pool, so each test draws the same bytes whatever ran before it.
      randomCursor = 0;
      processPrngWorks = true;
      bcryptWorks = true;
      restartMarks.clear();
    });
  }
} init;

}  // namespace
}  // namespace fake
