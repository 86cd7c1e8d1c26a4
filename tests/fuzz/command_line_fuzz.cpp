// The installer's command line on arbitrary input: the first byte picks how
// the rest is read (as raw UTF-16 units, lone surrogates and all, or as UTF-8
// converted the way the rest of the program converts text).
//
// - splitCommandLine never crashes and always yields the program path.
// - Re-quoting its arguments by the runtime's rules and splitting again gives
//   them back unchanged, so the splitter reads every quoted form consistently.
// - isUninstallSwitch holds exactly when the argument, with ASCII letters
//   lower-cased and U+017F (long s, which folds to s) read as s, is
//   "/uninstall" or "--uninstall": no other character folds to a letter of
//   the switch.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "installer/installer.h"
#include "platform/text.h"
#include "tests/fuzz/fuzz_check.h"

// The installer library refers to the embedded image and its hash; the splitter never
// touches it.
namespace installer {
const unsigned char appImage[] = {'M', 'Z'};
const std::size_t appImageSize = sizeof appImage;
const unsigned char appImageSha256[32] = {};
}  // namespace installer

namespace {

using fuzz::check;

// One argument as a later element of a command line: quoted when it is empty
// or holds a blank or a quote; backslashes doubled only before a quote.
std::u16string quote(const std::u16string& arg) {
  if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string::npos) return arg;
  std::u16string out = u"\"";
  std::size_t slashes = 0;
  for (const char16_t c : arg) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    if (c == u'"') {
      out.append(2 * slashes + 1, u'\\');
    } else {
      out.append(slashes, u'\\');
    }
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, u'\\');
  out += u'"';
  return out;
}

bool isSwitchByHand(const std::u16string& arg) {
  std::u16string folded;
  for (const char16_t c : arg) {
    if (c >= u'A' && c <= u'Z') folded += static_cast<char16_t>(c - u'A' + u'a');
    else if (c == u'\u017F') folded += u's';
    else folded += c;
  }
  return folded == u"/uninstall" || folded == u"--uninstall";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::u16string line;
  if (data[0] & 1) {
    line.resize((size - 1) / 2);
    std::memcpy(line.data(), data + 1, line.size() * 2);
  } else {
    line = text::toUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }

  const std::vector<std::u16string> args = installer::splitCommandLine(line);
  check(!args.empty(), "the program path is always there");
  for (const auto& a : args)
    check(installer::isUninstallSwitch(a) == isSwitchByHand(a), "the switch matches exactly its folded forms");

  std::u16string requoted = u"p";
  for (std::size_t i = 1; i < args.size(); ++i) requoted += u" " + quote(args[i]);
  std::vector<std::u16string> expected = args;
  expected[0] = u"p";
  check(installer::splitCommandLine(requoted) == expected, "quoted arguments split back unchanged");
  return 0;
}
