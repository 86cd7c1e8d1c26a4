// The kernel32 fakes: FormatMessageW (over fake::systemMessages),
// GetModuleHandleW and MoveFileExW (delete-at-restart marks only). The file
// functions of kernel32 are platform functions here: fake_platform.cpp.
// Call-log lines:
//   "FormatMessageW code=<c> lang=<l> flags=<f> size=<n>"   "GetModuleHandleW"
//   "MoveFileExW <path> -> <new or NULL> flags=<f>"
#include <cstring>

#include "tests/fakes/fake.h"

namespace fake {

// What fakeFormatMessageW looks codes up in. A test may change it, since the reset handler copies
// defaultMessages back.
std::map<std::uint32_t, std::u16string> systemMessages;
// One entry per FormatMessageW call in call order, added before the lookup, so failed calls count
// too.
std::vector<std::uint32_t> messageLanguages;
std::vector<std::string> restartMarks;

namespace {

// Must stay defined above init, whose constructor copies it: objects in one source file are
// initialized in order of definition.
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

// The language is recorded but plays no part in the lookup, so a code gives the same text in every
// language.
std::uint32_t fakeFormatMessageW(std::uint32_t flags, const void*, std::uint32_t code, std::uint32_t lang,
                                 char16_t* buffer, std::uint32_t size, void*) {
  calls.push_back("FormatMessageW code=" + std::to_string(code) + " lang=" + hex(lang) +
                  " flags=" + hex(flags) + " size=" + std::to_string(size));
  messageLanguages.push_back(lang);
  auto it = systemMessages.find(code);
  // The terminator needs room too: code 5 has 19 characters with its line break, so size 20
  // succeeds and size 19 returns 0 with the buffer untouched.
  if (it == systemMessages.end() || it->second.size() + 1 > size) return 0;
  std::memcpy(buffer, it->second.c_str(), (it->second.size() + 1) * sizeof(char16_t));
  // The count leaves out the terminator, as the real function's does.
  return static_cast<std::uint32_t>(it->second.size());
}

win::Handle fakeGetModuleHandleW(const char16_t*) {
  calls.push_back("GetModuleHandleW");
  return 0x400000;
}

std::int32_t fakeMoveFileExW(const char16_t* existing, const char16_t* replacement, std::uint32_t flags) {
  calls.push_back("MoveFileExW " + utf8(existing ? existing : u"") + " -> " +
                  (replacement ? utf8(replacement) : std::string("NULL")) + " flags=" + hex(flags));
  // Flags must match exactly: combined with any other flag, or given a new name, the call returns
  // 0 and records nothing.
  if (flags == win::MOVEFILE_DELAY_UNTIL_REBOOT && replacement == nullptr && existing != nullptr) {
    restartMarks.push_back(utf8(existing));
    return 1;
  }
  return 0;
}

struct Init {
  Init() {
    namespace api = win::api;
    setProc(api::FormatMessageW, &fakeFormatMessageW);
    setProc(api::GetModuleHandleW, &fakeGetModuleHandleW);
    setProc(api::MoveFileExW, &fakeMoveFileExW);
    systemMessages = defaultMessages;
    // The functions stay installed across resets; only the data goes back to its starting state.
    onReset([] {
      systemMessages = defaultMessages;
      messageLanguages.clear();
      restartMarks.clear();
    });
  }
} init;

}  // namespace
}  // namespace fake
