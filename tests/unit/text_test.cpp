// Text services: UTF-8/UTF-16 conversion, repair of invalid UTF-8, white-space
// trimming and simple case mapping. Pure functions only (no fakes), so this
// file also runs in the Windows build under Wine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/text.h"
#include "tests/unit/hex_dump.h"

namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

struct RoundTrip {
  const char* utf8;
  std::u16string_view utf16;
};

TEST(Text, Utf8AndUtf16RoundTrip) {
  const RoundTrip cases[] = {
      {"", u""},
      {"tdtest_local_4f1c9a07e2b85d3160ab", u"tdtest_local_4f1c9a07e2b85d3160ab"},
      {"\xC3\xA9", u"\u00E9"},                                    // 2 bytes
      {"Tindlewick \xE2\x80\x94 Testnet", u"Tindlewick \u2014 Testnet"},  // em dash, 3 bytes
      {"\xEF\xBF\xBF", u"\uFFFF"},                                // last BMP code point
      {"\xF0\x9D\x84\x9E", u"\U0001D11E"},                        // surrogate pair
      {"a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},                        // last code point
      {"\xF0\x90\x80\x80", u"\U00010000"},                        // first pair
      {"\xEE\x80\x80", u"\uE000"},                                // just past the surrogates
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::toUtf16(c.utf8), c.utf16) << hex8(c.utf8);
    EXPECT_EQ(text::toUtf8(c.utf16), c.utf8) << hex16(c.utf16);
  }
}

TEST(Text, UnpairedSurrogatesBecomeReplacementCharacters) {
  const struct {
    std::u16string_view utf16;
    std::string utf8;
  } cases[] = {
      {u"\xD800", kFFFD},                                     // lone high
      {u"\xDC00", kFFFD},                                     // lone low
      {u"a\xD83D", "a" + kFFFD},                              // high at the end
      {u"\xD83Dz", kFFFD + "z"},                              // high before a non-surrogate
      {u"\xDE00\xD83D", kFFFD + kFFFD},                       // pair in the wrong order
      {u"\xD83D\xD83D\xDE00", kFFFD + "\xF0\x9F\x98\x80"},    // second high pairs
  };
  for (const auto& c : cases) EXPECT_EQ(text::toUtf8(c.utf16), c.utf8) << hex16(c.utf16);
}

TEST(Text, InvalidUtf8BecomesReplacementCharactersInUtf16) {
  EXPECT_EQ(text::toUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(text::toUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(text::toUtf16("\xE2\x82"), u"\uFFFD");                 // cut-off sequence
  EXPECT_EQ(text::toUtf16("\xE0\x9F\xBF"), u"\uFFFD\uFFFD\uFFFD");  // overlong U+07FF
}

TEST(Text, Utf16PtrIsNullOnlyForTextWithNul) {
  const text::Utf16Text plain = text::utf16Ptr("Tindlewick \xE2\x80\x94 Testnet");
  ASSERT_NE(plain.get(), nullptr);
  EXPECT_EQ(std::u16string_view(plain.get()), u"Tindlewick \u2014 Testnet");

  const text::Utf16Text empty = text::utf16Ptr("");
  ASSERT_NE(empty.get(), nullptr);
  EXPECT_EQ(empty.get()[0], u'\0');

  using namespace std::string_view_literals;
  EXPECT_EQ(text::utf16Ptr("ab\0cd"sv).get(), nullptr);
  EXPECT_EQ(text::utf16Ptr("\0"sv).get(), nullptr);
}

// One U+FFFD for each maximal subpart of an ill-formed sequence.
TEST(Text, SanitizeReplacesEachMaximalSubpart) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"plain ASCII", "plain ASCII"},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},               // U+10FFFF
      {"\xEF\xBF\xBD", kFFFD},                                // U+FFFD itself
      {"\x80", kFFFD},                                        // stray continuation
      {"a\xBF\x80z", "a" + kFFFD + kFFFD + "z"},              // two stray continuations
      {"\xC0\xAF", kFFFD + kFFFD},                            // overlong '/': C0 never leads
      {"\xC1\xBF", kFFFD + kFFFD},
      {"\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},                // overlong 3-byte
      {"\xE0\x9F\xBF", kFFFD + kFFFD + kFFFD},                // overlong U+07FF: after E0, just below A0
      {"\xF0\x80\x80\xAF", kFFFD + kFFFD + kFFFD + kFFFD},    // overlong 4-byte
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},                // U+D800 encoded
      {"\xED\xBF\xBF", kFFFD + kFFFD + kFFFD},                // U+DFFF encoded
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},                       // U+D7FF is fine
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},    // U+110000
      {"\xF5\x80\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
      {"\xFE\xFF", kFFFD + kFFFD},
      {"\xE2\x82", kFFFD},                                    // cut off at the end
      {"\xE2\x82z", kFFFD + "z"},                             // cut off by ASCII
      {"\xF0\x9F\x98", kFFFD},                                // 3 of 4 bytes
      {"\xF0\x9F\x98\xE2\x80\x94", kFFFD + "\xE2\x80\x94"},   // cut off by a new lead
      {"\xC3", kFFFD},
      {"a\xC3(b", "a" + kFFFD + "(b"},
      {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
  };
  for (const auto& c : cases) {
    const std::string got = text::sanitizeUtf8(c.in);
    EXPECT_EQ(got, c.out) << "in: " << hex8(c.in) << " got: " << hex8(got);
  }
}

TEST(Text, TrimSpaceRemovesUnicodeWhiteSpaceAtBothEnds) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\r\n\v\f", ""},
      {"tdtest_bob", "tdtest_bob"},
      {"  TDTEST_Bob  ", "TDTEST_Bob"},
      {"\t2\r\n", "2"},
      {"\xC2\xA0" "1.5\xC2\xA0", "1.5"},                       // no-break space
      {"\xE3\x80\x80tdtest_x\xE3\x80\x80", "tdtest_x"},        // ideographic space
      {"\xC2\x85x\xE2\x80\xA8\xE2\x80\xA9", "x"},              // NEL, line and paragraph separators
      {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8Ax\xE2\x80\xAF\xE2\x81\x9F", "x"},  // U+1680, U+2000, U+200A, U+202F, U+205F
      {"a b\xC2\xA0" "c", "a b\xC2\xA0" "c"},                  // inner space stays
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // zero-width space is not white space
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},                      // nor is the byte-order mark
      {"\xE1\xA0\x8Ex", "\xE1\xA0\x8Ex"},                      // nor U+180E
      {" \xFF ", "\xFF"},                                      // invalid bytes are kept, not trimmed
      {"\xC2 x", "\xC2 x"},                                    // a cut-off sequence is not a space
  };
  for (const auto& c : cases) EXPECT_EQ(text::trimSpace(c.in), c.out) << hex8(c.in);
}

TEST(Text, ToLowerUsesSimpleLowerCaseMapping) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"TDTEST_Bob", "tdtest_bob"},
      {"Recipient: tdtest_...", "recipient: tdtest_..."},
      {"09 @[`{~", "09 @[`{~"},
      {"\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C\xC3\x9E", "\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC\xC3\xBE"},  // ÀÉÎÕÜÞ
      {"\xC3\x97\xC3\x9F\xC3\xBF", "\xC3\x97\xC3\x9F\xC3\xBF"},  // × ß ÿ unchanged
      {"\xC5\xB8", "\xC3\xBF"},                                   // Ÿ -> ÿ
      {"\xC4\x80\xC4\x9E\xC5\x81\xC5\x92\xC5\xBD", "\xC4\x81\xC4\x9F\xC5\x82\xC5\x93\xC5\xBE"},  // ĀĞŁŒŽ
      {"\xC4\xB0", "i"},                                          // İ -> i (simple mapping)
      {"\xC7\x84\xC7\x85\xC7\x87", "\xC7\x86\xC7\x86\xC7\x89"},   // Ǆǅǉ family
      {"\xC6\x81\xC8\xA0\xC8\xBA", "\xC9\x93\xC6\x9E\xE2\xB1\xA5"},  // Ɓ Ƞ Ⱥ: irregular deltas
      {"\xCE\x91\xCE\xA3\xCE\xA9\xCE\x86\xCF\x8F", "\xCE\xB1\xCF\x83\xCF\x89\xCE\xAC\xCF\x97"},  // ΑΣΩΆϏ
      {"\xCF\x82", "\xCF\x82"},                                   // final sigma stays
      {"\xD0\x81\xD0\x96\xD0\xAF\xD0\x80\xD1\xA0", "\xD1\x91\xD0\xB6\xD1\x8F\xD1\x90\xD1\xA1"},  // ЁЖЯЀѠ
      {"\xD4\xB1", "\xD5\xA1"},                                   // Armenian
      {"\xE1\x82\xA0", "\xE2\xB4\x80"},                           // Georgian
      {"\xE1\x8E\xA0", "\xEA\xAD\xB0"},                           // Cherokee Ꭰ -> ꭰ
      {"\xE1\xBA\x9E", "\xC3\x9F"},                               // ẞ -> ß
      {"\xE2\x84\xAA\xE2\x84\xA6\xE2\x84\xAB", "k\xCF\x89\xC3\xA5"},  // Kelvin, Ohm, Angstrom
      {"\xE2\x85\xAB\xE2\x92\xB6", "\xE2\x85\xBB\xE2\x93\x90"},   // Ⅻ Ⓐ
      {"\xEA\x9E\xAE", "\xC9\xAA"},                               // U+A7AE -> U+026A
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                           // fullwidth A
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                   // Deseret
      {"\xF0\x9E\xA4\x80", "\xF0\x9E\xA4\xA2"},                   // Adlam
      {"\xFF" "A\xE2\x82", "\xFF" "a\xE2\x82"},                   // invalid bytes pass through
  };
  for (const auto& c : cases) EXPECT_EQ(text::toLower(c.in), c.out) << hex8(c.in);
}

TEST(Text, EqualFoldUsesSimpleCaseFolding) {
  const struct {
    std::u16string_view a;
    std::u16string_view b;
    bool equal;
  } cases[] = {
      {u"/uninstall", u"/uninstall", true},
      {u"/UNINSTALL", u"/uninstall", true},
      {u"--UnInStAlL", u"--uninstall", true},
      {u"/UNIN\u017FTALL", u"/uninstall", true},  // long s folds to s
      {u"/unin\u017Ftall", u"/UNINSTALL", true},
      {u"\u212A", u"k", true},                    // Kelvin sign
      {u"\u212A", u"K", true},
      {u"\u212B", u"\u00E5", true},               // Angstrom sign
      {u"\u03A3\u0391\u03A3", u"\u03C3\u03B1\u03C2", true},  // final sigma
      {u"\u00B5", u"\u039C", true},               // micro sign ~ capital mu
      {u"\u1E9E", u"\u00DF", true},               // capital sharp s
      {u"\u01C4", u"\u01C5", true},               // DZ with caron, title case
      {u"\u13A0", u"\uAB70", true},               // Cherokee
      {u"\u1C80", u"\u0412", true},               // rounded ve ~ Ve
      {u"\u1E9B", u"\u1E60", true},               // long s with dot
      {u"\U00010400", u"\U00010428", true},       // Deseret, surrogate pairs
      {u"\xD800", u"\xD800", true},               // unpaired surrogate equals itself
      {u"", u"", true},
      {u"\xD800", u"\xDC00", false},
      {u"\u00DF", u"ss", false},                  // no full folding
      {u"\u0130", u"i", false},                   // dotted capital I: no simple folding
      {u"\u0131", u"i", false},                   // dotless i: no simple folding
      {u"\u0131", u"I", false},
      {u"/uninstal", u"/uninstall", false},
      {u"/uninstall", u"/uninstall ", false},
      {u"-uninstall", u"--uninstall", false},
      {u"/un\u00EDnstall", u"/uninstall", false},
      {u"\U00010400", u"\xD801", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::equalFold(c.a, c.b), c.equal) << hex16(c.a) << "~ " << hex16(c.b);
    EXPECT_EQ(text::equalFold(c.b, c.a), c.equal) << hex16(c.b) << "~ " << hex16(c.a);
  }
}

}  // namespace
