// The state file's format: the exact writer and the strict reader. Pure
// functions only (no fakes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "app/sandbox/wallet.h"
#include "platform/text.h"
#include "tests/unit/hex_dump.h"
#include "tests/unit/state_example.h"

namespace {

using Balances = std::map<std::string, double>;
using Lines = std::vector<std::string>;

// The UTF-8 form of U+FFFD, the replacement character. Joining it as a separate string also keeps
// a following letter such as b from being read as part of the hex escape.
const std::string kFFFD = "\xEF\xBF\xBD";

// Checks field by field with EXPECT, so one call reports every field that differs, and label tells
// which table row it came from.
void expectSameRecord(const WalletState& got, const WalletState& want, const std::string& label) {
  EXPECT_EQ(got.Identity, want.Identity) << label;
  // Absent and empty are different results: null in the file gives no map, {} gives an empty one.
  // The presence check comes first, and the contents are read only when both sides have them.
  EXPECT_EQ(got.Balances.has_value(), want.Balances.has_value()) << label;
  if (got.Balances && want.Balances) {
    // Equal sizes together with every wanted name being found mean that there are no extra names
    // either.
    EXPECT_EQ(got.Balances->size(), want.Balances->size()) << label;
    for (const auto& [name, amount] : *want.Balances) {
      // Looking the name up with find lets a missing balance be reported by name while the loop
      // goes on; at would throw and end the test.
      auto it = got.Balances->find(name);
      if (it == got.Balances->end()) {
        ADD_FAILURE() << label << ": no balance " << name;
        continue;
      }
      // Bit for bit: -0 and 0 differ here, so do NaN payloads (none expected).
      EXPECT_EQ(std::signbit(it->second), std::signbit(amount)) << label << " " << name;
      // Equality alone would accept 0 for -0, which is why the sign is compared separately just
      // before.
      EXPECT_EQ(it->second, amount) << label << " " << name;
    }
  }
  EXPECT_EQ(got.Activity.has_value(), want.Activity.has_value()) << label;
  // When just one side has a log, the presence check has already failed and there is nothing to
  // compare.
  if (got.Activity && want.Activity) {
    EXPECT_EQ(*got.Activity, *want.Activity) << label;
  }
  EXPECT_EQ(got.UpdatedAt, want.UpdatedAt) << label;
}

// ---- writer ----------------------------------------------------------------------

TEST(StateJson, WorkedExampleByteForByte) {
  // The balances are given out of order and must come out sorted. The sum 1.25 + 0.1 + 0.1 repeats
  // the two credits and gives 1.4500000000000002, a different double from 1.45.
  const WalletState record{
      workedExampleIdentity,
      Balances{{"Solana Devnet", 100}, {"Bitcoin Testnet", 1.25 + 0.1 + 0.1}, {"Ethereum Sepolia", 8}},
      Lines{"10:27:10  Local faucet added 0.1 tBTC", "10:27:05  Local faucet added 0.1 tBTC",
            "Sandbox created \xE2\x80\x94 no real funds or private keys are used.",
            "Local test balances loaded."},
      "2025-03-14T09:27:10Z"};
  std::string out;
  ASSERT_TRUE(encodeState(record, out));
  EXPECT_EQ(out, workedExampleFile);

  WalletState back;
  // Reading the text back shows that the writer's output satisfies the strict reader and that
  // nothing is lost on the way.
  ASSERT_TRUE(decodeState(out, back));
  expectSameRecord(back, record, "round trip");
}

// An absent container is written as null and an empty one as {} or [], so the difference survives
// a save. A container with entries puts each on its own line, and the file ends at the closing
// brace with no line feed.
TEST(StateJson, EmptyAndAbsentContainersStayOnTheKeyLine) {
  struct Case {
    const char* name;
    WalletState record;
    std::string expected;
  };
  const Case cases[] = {
      {"empty balances, empty log", {"id", Balances{}, Lines{}, ""},
       "{\n  \"identity\": \"id\",\n  \"balances\": {},\n  \"activity\": [],\n  \"updated_at\": \"\"\n}"},
      {"absent log", {"id", Balances{{"Solana Devnet", 25}}, std::nullopt, "t"},
       "{\n  \"identity\": \"id\",\n  \"balances\": {\n    \"Solana Devnet\": 25\n  },\n"
       "  \"activity\": null,\n  \"updated_at\": \"t\"\n}"},
      {"never loaded: no balances", {"", std::nullopt, Lines{"one"}, ""},
       "{\n  \"identity\": \"\",\n  \"balances\": null,\n  \"activity\": [\n    \"one\"\n  ],\n"
       "  \"updated_at\": \"\"\n}"},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(encodeState(c.record, out)) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// The first bytes are 42 for B, 5A for Z, 61 for a and C3 for the accented letter. std::string
// compares bytes as unsigned values, so C3 sorts last.
TEST(StateJson, BalancesAreSortedByByteValue) {
  // Upper case before lower case before any non-ASCII letter, whatever the locale.
  const WalletState record{"id",
                           Balances{{"\xC3\x89psilon", 4}, {"alpha", 3}, {"Zeta", 2}, {"Bitcoin Testnet", 1}},
                           Lines{}, ""};
  std::string out;
  ASSERT_TRUE(encodeState(record, out));
  EXPECT_EQ(out,
            "{\n  \"identity\": \"id\",\n  \"balances\": {\n"
            "    \"Bitcoin Testnet\": 1,\n    \"Zeta\": 2,\n    \"alpha\": 3,\n    \"\xC3\x89psilon\": 4\n"
            "  },\n  \"activity\": [],\n  \"updated_at\": \"\"\n}");
}

// Each row must be the shortest text that reads back as the same double. The rows on either side
// of a limit show where the notation changes: 1e-6 is written as 0.000001 but 1e-7 with an
// exponent, and 123456789012345680000 in full but 1e21 as 1e+21. A negative exponent gets no
// leading zero, unlike the 1e-05 of the send log.
TEST(StateJson, NumbersAreShortestRoundTrip) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1.25 + 0.1 + 0.1, "1.4500000000000002"},
      {8, "8"},
      {100, "100"},
      {0.95, "0.95"},
      {0, "0"},
      {-2.5, "-2.5"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e21, "1e+21"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    // The single balance and absent log keep the text around the number fixed, so the whole
    // document can be compared and not just the digits.
    const WalletState record{"id", Balances{{"a", c.value}}, std::nullopt, ""};
    std::string out;
    ASSERT_TRUE(encodeState(record, out)) << c.text;
    EXPECT_EQ(out, std::string("{\n  \"identity\": \"id\",\n  \"balances\": {\n    \"a\": ") + c.text +
                       "\n  },\n  \"activity\": null,\n  \"updated_at\": \"\"\n}")
        << c.text;
    WalletState back;
    ASSERT_TRUE(decodeState(out, back)) << c.text;
    ASSERT_TRUE(back.Balances.has_value());
    // Exact equality is right here: a text that came back as a neighbouring double would be one
    // digit too short.
    EXPECT_EQ(back.Balances->at("a"), c.value) << c.text;
  }
}

// JSON has no notation for infinity or NaN, so encodeState has to refuse the whole record, not
// write a file its own reader would reject.
TEST(StateJson, NonFiniteBalanceIsNotEncoded) {
  const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double v : values) {
    // The finite balance sorts before the bad one, so the writer may already have formatted part
    // of the record when it meets the bad value.
    const WalletState record{"id", Balances{{"Bitcoin Testnet", 1}, {"Solana Devnet", v}}, Lines{"x"}, ""};
    std::string out = "untouched";
    EXPECT_FALSE(encodeState(record, out)) << v;
    // On failure the output string must keep its old content, with no partial document in it.
    EXPECT_EQ(out, "untouched") << v;
  }
}

TEST(StateJson, StringEscapes) {
  struct Case {
    // A std::string, because one row holds a NUL. That row gives its length, 9, since a plain
    // literal would end at the NUL.
    std::string raw;
    std::string written;  // between the quotes
  };
  // Beyond what JSON demands, the characters <, > and & and the separators U+2028 and U+2029 are
  // escaped. Other valid non-ASCII text stays raw: U+202A differs from U+2029 in its last byte
  // alone and is not escaped. Byte 7F stays raw as well. A bad byte, or a sequence cut off at the
  // end, becomes U+FFFD written as UTF-8, not as an escape.
  const Case cases[] = {
      {"plain ASCII /slash/ ~ 0x7F\x7F", "plain ASCII /slash/ ~ 0x7F\x7F"},
      {"quote \" backslash \\", "quote \\\" backslash \\\\"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {std::string("nul \0 end", 9), "nul \\u0000 end"},
      {"\x01\x0b\x1b\x1f", "\\u0001\\u000b\\u001b\\u001f"},
      {"<a href=\"x\">&amp;</a>", "\\u003ca href=\\\"x\\\"\\u003e\\u0026amp;\\u003c/a\\u003e"},
      {"line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u2028para\\u2029"},
      {"em \xE2\x80\x94 dash, \xC3\xA9, \xE2\x80\xAA, \xF0\x9F\x98\x80",
       "em \xE2\x80\x94 dash, \xC3\xA9, \xE2\x80\xAA, \xF0\x9F\x98\x80"},
      {"bad \xFF byte", "bad " + kFFFD + " byte"},
      {"lead byte at the end \xE2", "lead byte at the end " + kFFFD},
  };
  for (const auto& c : cases) {
    // The same escaping for the identity, a balance key, a log line and the time.
    const WalletState record{c.raw, Balances{{c.raw, 1}}, Lines{c.raw}, c.raw};
    // One quoted form is expected in all four places, so a place with different escaping fails the
    // comparison of the whole document.
    const std::string q = "\"" + c.written + "\"";
    std::string out;
    ASSERT_TRUE(encodeState(record, out)) << hex8(c.raw);
    EXPECT_EQ(out, "{\n  \"identity\": " + q + ",\n  \"balances\": {\n    " + q + ": 1\n  },\n" +
                       "  \"activity\": [\n    " + q + "\n  ],\n  \"updated_at\": " + q + "\n}")
        << hex8(c.raw);
  }
}

// Escapes must come back as the original characters, NUL included. Invalid UTF-8 is the exception:
// the writer replaces it, so the original bytes cannot be recovered.
TEST(StateJson, WrittenStringsReadBackRepaired) {
  const std::string raws[] = {
      "quote \" backslash \\ \b\f\n\r\t",
      std::string("nul \0 \x1f", 7),
      "<>&\xE2\x80\xA8\xE2\x80\xA9 \xE2\x80\x94",
      "bad \xFF\xC3",
  };
  for (const auto& raw : raws) {
    const WalletState record{raw, Balances{{raw, 1}}, Lines{raw, raw}, raw};
    std::string out;
    ASSERT_TRUE(encodeState(record, out));
    WalletState back;
    ASSERT_TRUE(decodeState(out, back)) << out;
    // The expected record holds the sanitized text. This ties the writer's repair to
    // text::sanitizeUtf8, and a change to one of them alone fails here.
    const std::string clean = text::sanitizeUtf8(raw);
    expectSameRecord(back, WalletState{clean, Balances{{clean, 1}}, Lines{clean, clean}, clean}, hex8(raw));
  }
}

// ---- reader ----------------------------------------------------------------------

struct DecodeCase {
  const char* name;
  // A std::string keeps its length, so a document may hold any byte, and the million-digit ones
  // can be put together from pieces.
  std::string bytes;
  // An empty {} means an empty identity and time, with balances and log absent. The rejected rows
  // of LongNumbers leave it so and do not read it.
  WalletState want;
};

TEST(StateJson, AcceptedDocuments) {
  // Repeated keys follow two rules: an exact key beats a case-folded one in either order, and
  // otherwise the last one wins. A repeated balances object replaces the earlier one, so x is gone
  // and y stays. Inside balances a null removes what came before: d is 4, then null, and ends up
  // absent, while c is null, then 3, and stays. A number too small for a double, such as 1e-400,
  // reads as 0, and -0 keeps its sign.
  const DecodeCase cases[] = {
      {"null document", "null", {}},
      {"null with white space", " \t\r\nnull\n", {}},
      {"empty object", "{}", {}},
      {"all four members, no spaces",
       R"({"identity":"i","balances":{"a":1,"b":-2.5e3},"activity":["x","y"],"updated_at":"u"})",
       {"i", Balances{{"a", 1}, {"b", -2500}}, Lines{"x", "y"}, "u"}},
      {"white space everywhere",
       " \r\n{ \"identity\" :\t\"i\" , \"balances\" : { \"a\" : 1 } ,\n\"activity\" : [ \"x\" , \"y\" ] ,"
       " \"updated_at\" : \"u\" }\n\n",
       {"i", Balances{{"a", 1}}, Lines{"x", "y"}, "u"}},
      {"empty containers", R"({"identity":"i","balances":{},"activity":[]})", {"i", Balances{}, Lines{}, ""}},
      {"nulls leave fields empty",
       R"({"identity":null,"balances":null,"activity":null,"updated_at":null})", {}},
      {"unknown members of any shape are skipped",
       R"({"version":2,"extra":{"a":[1,-0.5e-3,true,false,null,{"b":"c\"]}"}],"":{}},"balances":{"a":1},)"
       R"("flag":true,"nothing":null,"list":[[],{}],"identity":"i"})",
       {"i", Balances{{"a", 1}}, std::nullopt, ""}},
      {"unknown balance keys and negative balances are kept",
       R"({"identity":"i","balances":{"Testcoin":5,"Bitcoin Testnet":-1.5,"":0}})",
       {"i", Balances{{"Testcoin", 5}, {"Bitcoin Testnet", -1.5}, {"", 0}}, std::nullopt, ""}},
      {"updated_at is not interpreted", R"({"identity":"i","balances":{},"updated_at":"yesterday"})",
       {"i", Balances{}, std::nullopt, "yesterday"}},
      {"keys match ignoring case",
       R"({"IDENTITY":"i","Balances":{"a":1},"ActiVity":["x"],"Updated_At":"u"})",
       {"i", Balances{{"a", 1}}, Lines{"x"}, "u"}},
      {"keys match under Unicode folding (long s)",
       "{\"identity\":\"i\",\"balance\xC5\xBF\":{\"a\":1}}", {"i", Balances{{"a", 1}}, std::nullopt, ""}},
      {"key that only resembles a field is ignored",
       R"({"identity ":"x","identities":"y","balances_":{"a":"not a number"}})", {}},
      {"exact key wins over a later case-folded one",
       R"({"identity":"exact","Identity":"folded"})", {"exact", std::nullopt, std::nullopt, ""}},
      {"exact key wins over an earlier case-folded one",
       R"({"IDENTITY":"folded","identity":"exact"})", {"exact", std::nullopt, std::nullopt, ""}},
      {"last of several case-folded keys wins",
       R"({"IDENTITY":"first","Identity":"last"})", {"last", std::nullopt, std::nullopt, ""}},
      {"duplicate keys: last wins",
       R"({"identity":"a","balances":{"x":1},"identity":"b","balances":{"y":2}})",
       {"b", Balances{{"y", 2}}, std::nullopt, ""}},
      {"duplicate key: a later null empties the field", R"({"identity":"a","identity":null})", {}},
      {"duplicate balance keys: last wins", R"({"balances":{"a":1,"a":2}})",
       {"", Balances{{"a", 2}}, std::nullopt, ""}},
      {"a null balance leaves the entry out", R"({"balances":{"a":1,"b":null,"c":null,"c":3,"d":4,"d":null}})",
       {"", Balances{{"a", 1}, {"c", 3}}, std::nullopt, ""}},
      {"number forms", R"({"balances":{"a":0,"b":-0,"c":1E2,"d":1e+2,"e":25e-1,"f":0.5,"g":5e-324,"h":1e-400}})",
       {"", Balances{{"a", 0}, {"b", -0.0}, {"c", 100}, {"d", 100}, {"e", 2.5}, {"f", 0.5}, {"g", 5e-324}, {"h", 0}},
        std::nullopt, ""}},
      {"largest double", R"({"balances":{"max":1.7976931348623157e308,"min":-1.7976931348623157e308}})",
       {"", Balances{{"max", 1.7976931348623157e308}, {"min", -1.7976931348623157e308}}, std::nullopt, ""}},
      {"string escapes",
       R"({"activity":["\"\\\/\b\f\n\r\t","\u00e9\u00C9\u2014","\ud83d\ude00","\u0000"]})",
       {"", std::nullopt,
        Lines{"\"\\/\b\f\n\r\t", "\xC3\xA9\xC3\x89\xE2\x80\x94", "\xF0\x9F\x98\x80", std::string(1, '\0')}, ""}},
      {"lone surrogate escapes become U+FFFD",
       R"({"activity":["\ud83d","\ude00x","\ud83dx","\ud83d\u0041","\ud83d\ud83d\ude00","\ude00\ud83d"]})",
       {"", std::nullopt,
        Lines{kFFFD, kFFFD + "x", kFFFD + "x", kFFFD + "A", kFFFD + "\xF0\x9F\x98\x80", kFFFD + kFFFD}, ""}},
      {"a lone \\udfff, the last low surrogate, becomes U+FFFD", R"({"activity":["\udfff","a\udfffb"]})",
       {"", std::nullopt, Lines{kFFFD, "a" + kFFFD + "b"}, ""}},
      {"raw UTF-8 kept, invalid bytes become U+FFFD",
       "{\"identity\":\"\xE2\x80\x94\x7F\",\"activity\":[\"a\xFF" "b\",\"\xC3\\u00e9\",\"\xE2\"]}",
       {"\xE2\x80\x94\x7F", std::nullopt, Lines{"a" + kFFFD + "b", kFFFD + "\xC3\xA9", kFFFD}, ""}},
      {"the worked example", workedExampleFile,
       {workedExampleIdentity,
        Balances{{"Bitcoin Testnet", 1.4500000000000002}, {"Ethereum Sepolia", 8}, {"Solana Devnet", 100}},
        Lines{"10:27:10  Local faucet added 0.1 tBTC", "10:27:05  Local faucet added 0.1 tBTC",
              "Sandbox created \xE2\x80\x94 no real funds or private keys are used.",
              "Local test balances loaded."},
        "2025-03-14T09:27:10Z"}},
  };
  for (const auto& c : cases) {
    WalletState got;
    // ASSERT stops at the first refused document, because comparing the record after a failed read
    // would only add noise.
    ASSERT_TRUE(decodeState(c.bytes, got)) << c.name;
    expectSameRecord(got, c.want, c.name);
  }
}

TEST(StateJson, RejectedDocuments) {
  // The rows that put a byte-order mark, a form feed or trailing text around this document add
  // nothing else, so the added bytes alone must cause the refusal.
  const char* const valid = R"({"identity":"i","balances":{"a":1}})";
  struct Case {
    const char* name;
    // Must not be a const char*: the row with a NUL after the object would lose that byte and pass
    // as valid.
    std::string bytes;
  };
  // Members that end up unused are still checked. A wrongly typed balances is refused even though
  // a correct one follows it, and so is bad syntax inside an unknown member. A null is accepted as
  // a balance but not as a log line. A number beyond the range of a double is refused in both
  // directions, as with -1.8e308, whereas one that underflows is accepted.
  const Case cases[] = {
      {"empty file", ""},
      {"white space only", " \n\t\r"},
      {"byte-order mark", std::string("\xEF\xBB\xBF") + valid},
      {"text after the object", std::string(valid) + "x"},
      {"a second value", std::string(valid) + " {}"},
      {"a NUL after the object", std::string(valid) + std::string(1, '\0')},
      {"a comment", std::string(valid) + " // saved"},
      {"other white space (form feed)", std::string("\f") + valid},
      {"top-level array", "[]"},
      {"top-level string", "\"state\""},
      {"top-level number", "1"},
      {"top-level true", "true"},
      {"NULL in capitals", "NULL"},
      {"truncated null", "nul"},
      {"truncated object", "{"},
      {"truncated after a member", R"({"identity":"i")"},
      {"truncated inside a string", R"({"identity":"i)"},
      {"truncated inside balances", R"({"identity":"i","balances":{"a":1)"},
      {"trailing comma", R"({"identity":"i",})"},
      {"trailing comma in balances", R"({"balances":{"a":1,}})"},
      {"trailing comma in activity", R"({"activity":["x",]})"},
      {"leading comma", R"({,"identity":"i"})"},
      {"missing comma", R"({"identity":"i" "balances":{}})"},
      {"missing colon", R"({"identity" "i"})"},
      {"single quotes", R"({'identity':'i'})"},
      {"unquoted key", R"({identity:"i"})"},
      {"identity is a number", R"({"identity":5,"balances":{}})"},
      {"identity is an object", R"({"identity":{},"balances":{}})"},
      {"identity is true", R"({"identity":true,"balances":{}})"},
      {"balances is an array", R"({"identity":"i","balances":[]})"},
      {"balances is a string", R"({"identity":"i","balances":"1"})"},
      {"a string balance", R"({"identity":"i","balances":{"a":"1"}})"},
      {"a boolean balance", R"({"identity":"i","balances":{"a":true}})"},
      {"an object balance", R"({"identity":"i","balances":{"a":{}}})"},
      {"activity is a string", R"({"activity":"x"})"},
      {"activity is an object", R"({"activity":{}})"},
      {"a number in activity", R"({"activity":["x",1]})"},
      {"a null in activity", R"({"activity":["x",null]})"},
      {"a nested list in activity", R"({"activity":[["x"]]})"},
      {"updated_at is a number", R"({"updated_at":20250314})"},
      {"a wrongly typed case-folded duplicate", R"({"identity":"i","Identity":5,"balances":{}})"},
      {"a wrongly typed earlier duplicate", R"({"balances":"x","balances":{"a":1},"identity":"i"})"},
      {"balance too large", R"({"balances":{"a":1e400}})"},
      {"balance too small", R"({"balances":{"a":-1.8e308}})"},
      {"leading zero", R"({"balances":{"a":01}})"},
      {"bare point", R"({"balances":{"a":1.}})"},
      {"no integer part", R"({"balances":{"a":.5}})"},
      {"plus sign", R"({"balances":{"a":+1}})"},
      {"lone minus", R"({"balances":{"a":-}})"},
      {"empty exponent", R"({"balances":{"a":1e}})"},
      {"hex number", R"({"balances":{"a":0x10}})"},
      {"NaN word", R"({"balances":{"a":NaN}})"},
      {"Infinity word", R"({"balances":{"a":Infinity}})"},
      {"raw control character in a string", "{\"identity\":\"a\x01" "b\"}"},
      {"raw U+001F, the last control character, in a string", "{\"identity\":\"a\x1f" "b\"}"},
      {"raw line feed in a string", "{\"identity\":\"a\nb\"}"},
      {"raw tab in a key", "{\"ident\tity\":\"i\"}"},
      {"unknown escape", R"({"identity":"\x41"})"},
      {"short \\u escape", R"({"identity":"\u12"})"},
      {"non-hex \\u escape", R"({"identity":"\u12g4"})"},
      {"escape at the end", "{\"identity\":\"\\"},
      {"invalid value in an unknown member", R"({"extra":[1,2,}]})"},
      {"misspelt literal in an unknown member", R"({"extra":tru})"},
      {"unclosed array in an unknown member", R"({"extra":[1,2})"},
      {"mismatched brackets in an unknown member", R"({"extra":[1,2}})"},
      {"an unknown member without a value", R"({"extra":})"},
      {"a key that is not a string", R"({"extra":{1:2}})"},
  };
  for (const auto& c : cases) {
    // The preset identity shows whether a failed read wrote to the caller's record, even when the
    // document had a valid identity before the error.
    WalletState got{"before", std::nullopt, std::nullopt, ""};
    EXPECT_FALSE(decodeState(c.bytes, got)) << c.name;
    EXPECT_EQ(got.Identity, "before") << c.name << ": record changed on failure";
  }
}

// Builds depth levels around inner. An object needs a key at each level, an array just its
// bracket: depth 2 gives [[1]] for arrays and {"k":{"k":null}} for objects.
std::string nested(std::size_t depth, char open, char close, const char* inner) {
  std::string s;
  for (std::size_t i = 0; i < depth; ++i) s += open == '{' ? std::string("{\"k\":") : std::string(1, open);
  s += inner;
  s.append(depth, close);
  return s;
}

// With the outer object counted, 999 inner levels make exactly 1000 and pass, while 1000 make 1001
// and fail. Arrays and objects count alike, also inside a member that is skipped. The rows with
// 100000 levels must come back as an ordinary refusal; a reader that recursed without a limit
// could run out of stack on them.
TEST(StateJson, NestingIsLimitedToAThousandLevels) {
  struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
  };
  // The top-level object is the first level.
  const Case cases[] = {
      {"999 arrays inside", "{\"extra\":" + nested(999, '[', ']', "1") + "}", true},
      {"1000 arrays inside", "{\"extra\":" + nested(1000, '[', ']', "1") + "}", false},
      {"999 objects inside", "{\"extra\":" + nested(999, '{', '}', "null") + "}", true},
      {"1000 objects inside", "{\"extra\":" + nested(1000, '{', '}', "null") + "}", false},
      {"100000 unclosed arrays at the top", std::string(100000, '['), false},
      {"100000 unclosed arrays inside", "{\"extra\":" + std::string(100000, '['), false},
      {"100000 balanced arrays inside", "{\"extra\":" + nested(100000, '[', ']', "") + "}", false},
      {"100000 objects inside", "{\"extra\":" + nested(100000, '{', '}', "1") + "}", false},
  };
  for (const auto& c : cases) {
    WalletState got;
    EXPECT_EQ(decodeState(c.bytes, got), c.accepted) << c.name;
  }
}

TEST(StateJson, HugeDocumentsDecode) {
  // A long log and a 4 MiB string in a member nobody reads.
  std::string bytes = R"({"identity":"i","balances":{"a":1},"activity":[)";
  // The comma goes in front of each line but the first, since a trailing comma would make the
  // document invalid.
  for (int i = 0; i < 100000; ++i) bytes += (i ? ",\"line " : "\"line ") + std::to_string(i) + "\"";
  // The shift gives 4 * 1048576 = 4194304 bytes of padding.
  bytes += "],\"padding\":\"" + std::string(4u << 20, 'x') + "\"}";
  WalletState got;
  ASSERT_TRUE(decodeState(bytes, got));
  ASSERT_TRUE(got.Activity.has_value());
  // The count and the last entry together show that the log was read to its end; the reader itself
  // puts no limit on the number of lines.
  ASSERT_EQ(got.Activity->size(), 100000u);
  EXPECT_EQ(got.Activity->back(), "line 99999");

  // The same document cut one byte short is invalid.
  bytes.pop_back();
  // The byte removed is the outer closing brace, so the error can be found only after everything
  // else has been read.
  EXPECT_FALSE(decodeState(bytes, got));
}

TEST(StateJson, LongNumbers) {
  // Balances and ignored members with numbers far longer than a double needs:
  // each read whole, correctly rounded, in time proportional to its length.
  const std::string million9(1000000, '9');
  // Stops right after the colon. Each row adds its number and then both closing braces, or closes
  // balances itself and goes on with another member.
  const std::string head = R"({"identity":"i","balances":{"Bitcoin Testnet":)";
  // 2.4 followed by 999998 nines is so close to 2.5 that the nearest double is 2.5. The zeros
  // before the 1 in the second exponent mean nothing, so 25e-1 is 2.5 again. The third underflows
  // to -0 and keeps its sign. In the last, a million nines times ten to the -1000000 is just under
  // 1, so the digit count alone must not be taken for an overflow.
  const DecodeCase accepted[] = {
      {"a balance of a million digits", head + "2.4" + std::string(999998, '9') + "}}",
       {"i", Balances{{"Bitcoin Testnet", 2.5}}, std::nullopt, ""}},
      {"a balance with a million-digit exponent", head + "25e-" + std::string(999999, '0') + "1}}",
       {"i", Balances{{"Bitcoin Testnet", 2.5}}, std::nullopt, ""}},
      {"a balance that underflows through a million-digit exponent", head + "-7e-" + million9 + "}}",
       {"i", Balances{{"Bitcoin Testnet", -0.0}}, std::nullopt, ""}},
      {"an ignored member holding a million-digit number",
       head + R"(1.5},"extra":[0.)" + million9 + "," + million9 + "e-1000000]}",
       {"i", Balances{{"Bitcoin Testnet", 1.5}}, std::nullopt, ""}},
  };
  for (const auto& c : accepted) {
    WalletState got;
    ASSERT_TRUE(decodeState(c.bytes, got)) << c.name;
    expectSameRecord(got, c.want, c.name);
  }
  // A number that does not fit a double spoils the document even in a member whose value is thrown
  // away, so skipped numbers are range-checked like balances.
  const DecodeCase rejected[] = {
      {"a million-digit balance too large for a double", head + million9 + "}}", {}},
      {"an ignored member that overflows through a million-digit exponent",
       head + R"(1.5},"extra":1e)" + million9 + "}", {}},
  };
  for (const auto& c : rejected) {
    // As in RejectedDocuments, the identity set beforehand must survive, although both documents
    // carry a valid one ahead of the bad number.
    WalletState got{"before", std::nullopt, std::nullopt, ""};
    EXPECT_FALSE(decodeState(c.bytes, got)) << c.name;
    EXPECT_EQ(got.Identity, "before") << c.name;
  }
}

}  // namespace
