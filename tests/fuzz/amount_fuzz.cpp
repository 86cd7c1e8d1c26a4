// The send's two input rules on arbitrary bytes, and the number texts built
// from what they accept.
//
// - parseAmount agrees with a correctly rounded reference on every text it
//   accepts (bit for bit; NaN only as NaN), and accepts every text that the
//   C library's strtod reads whole to a finite value, except the forms it
//   leaves out on purpose (leading white space, hexadecimal, "nan(...)").
//   The reference value is std::from_chars's: not every C runtime's strtod
//   rounds correctly.
// - The amount field's path (',' to '.', trim, parse) and the recipient rule
//   (trim, lower-case, prefix "tdtest_") never crash; the rule holds exactly
//   when the trimmed text starts with "tdtest_" in any ASCII letter case (no
//   other character lower-cases to one of those letters).
// - For each finite value met (parsed, or the input's first 8 bytes taken as
//   a double): the state file's number reads back to the same bits, has the
//   same shortest digits as std::to_chars, and uses the exponent form exactly
//   outside [1e-6, 1e21); formatG matches the C library's %.8g and %.4g.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/sandbox/numbers.h"
#include "platform/text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/shortest_digits.h"

namespace {

using fuzz::check;

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool lowerAsciiEquals(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Forms that strtod reads and the amount grammar leaves out on purpose.
bool outsideAmountGrammar(std::string_view s) {
  if (!s.empty() && isAsciiSpace(s[0])) return true;
  std::string_view body = s;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) return true;
  return body.size() > 3 && lowerAsciiEquals(body.substr(0, 4), "nan(");
}

void checkAmount(std::string_view textIn) {
  const std::string textCopy(textIn);
  double value = 0;
  const bool accepted = num::parseAmount(textIn, value);

  errno = 0;
  char* end = nullptr;
  double reference = std::strtod(textCopy.c_str(), &end);
  const bool referenceWhole = !textCopy.empty() && end == textCopy.c_str() + textCopy.size();
  if (referenceWhole && !std::isnan(reference) && !outsideAmountGrammar(textIn)) {
    // from_chars takes no '+', and leaves the value alone when it is out of
    // range; strtod's value then still tells overflow from underflow.
    const std::string_view body = textIn[0] == '+' ? textIn.substr(1) : textIn;
    double exact = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), exact);
    if (r.ec == std::errc::result_out_of_range) {
      exact = std::copysign(std::fabs(reference) < 1 ? 0.0 : HUGE_VAL, reference);
    }
    if (r.ptr == body.data() + body.size()) reference = exact;
  }

  if (accepted) {
    check(referenceWhole, "strtod reads an accepted amount whole");
    if (std::isnan(value)) {
      check(std::isnan(reference), "NaN only where strtod gives NaN");
    } else {
      check(sameBits(value, reference), "parseAmount equals the reference bit for bit");
    }
    const bool word = std::isinf(value) || std::isnan(value);
    if (word) {
      std::string_view body = textIn;
      if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
      check(lowerAsciiEquals(body, "inf") || lowerAsciiEquals(body, "infinity") || lowerAsciiEquals(body, "nan"),
            "infinity and NaN only from their words");
    }
  } else if (referenceWhole && std::isfinite(reference) && !outsideAmountGrammar(textIn)) {
    check(false, "parseAmount accepts what strtod reads whole to a finite value");
  }
}

void checkFormats(double v) {
  if (!std::isfinite(v)) {
    std::string untouched = "x";
    check(!num::formatShortest(v, untouched) && untouched == "x", "no state file number for inf or NaN");
    num::formatG(v, 8);
    return;
  }
  std::string shortest;
  check(num::formatShortest(v, shortest), "a finite value has a state file number");
  double back = 0;
  check(num::parseJsonNumber(shortest, back), "the state file number is JSON");
  check(sameBits(back, v), "the state file number reads back to the same bits");

  const double magnitude = std::fabs(v);
  const bool exponentForm = shortest.find('e') != std::string::npos;
  check(exponentForm == (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)),
        "exponent form exactly outside [1e-6, 1e21)");
  if (exponentForm) {
    const auto e = shortest.find('e');
    check(e + 2 < shortest.size() && (shortest[e + 1] == '+' || shortest[e + 1] == '-') && shortest[e + 2] != '0',
          "exponent has a sign and no leading zero");
    const std::string_view mantissa = std::string_view(shortest).substr(v < 0 || std::signbit(v) ? 1 : 0);
    check(mantissa.size() < 2 || mantissa[1] == '.' || mantissa[1] == 'e', "one digit before the point");
  } else if (shortest.find('.') != std::string::npos) {
    check(shortest.back() != '0' && shortest.back() != '.', "no trailing zeros after the point");
  }

  if (magnitude != 0) check(fuzz::sameShortestDigits(v, shortest), "the same shortest digits as std::to_chars");

  for (const int precision : {8, 4}) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, v);
    check(num::formatG(v, precision) == buffer, "formatG matches the C library's %g");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  checkAmount(bytes);

  // The amount field as the send reads it.
  std::string field(bytes);
  std::replace(field.begin(), field.end(), ',', '.');
  field = text::trimSpace(field);
  double amount = 0;
  if (num::parseAmount(field, amount)) checkFormats(amount);
  double direct = 0;
  if (num::parseAmount(bytes, direct)) checkFormats(direct);

  // The recipient rule.
  const std::string recipient = text::trimSpace(bytes);
  check(text::trimSpace(recipient) == recipient, "trimming is idempotent");
  const bool passes = !recipient.empty() && text::toLower(recipient).starts_with("tdtest_");
  check(passes == (recipient.size() >= 7 && lowerAsciiEquals(std::string_view(recipient).substr(0, 7), "tdtest_")),
        "the recipient rule is the ASCII prefix tdtest_ in any letter case");

  if (size >= sizeof(double)) {
    double bits = 0;
    std::memcpy(&bits, data, sizeof bits);
    checkFormats(bits);
  }
  return 0;
}
