// Number text for the display, the activity log and the state file. Built on
// the C library's printf and strtod in the C locale (nothing here ever calls
// setlocale), with the grammar checks done here so that every platform's
// library accepts exactly the same texts.
#include "app/sandbox/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace num {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Some C runtimes print at least three exponent digits (1e+008); the display
// and the log want at least two, as in 1e+08 and 5.5511151e-17.
void trimExponent(std::string& s) {
  const std::size_t e = s.find('e');
  if (e == std::string::npos || e + 1 >= s.size()) return;
  std::size_t first = e + 2;  // after the sign
  std::size_t end = first;
  while (end < s.size() && s[end] == '0' && s.size() - end > 2) ++end;
  s.erase(first, end - first);
}

// Significant digits passed on as they are. A halfway case between two
// doubles needs fewer than 800 to write; every digit after them only matters
// as to whether it is zero, so one sticky digit stands for them all.
constexpr std::size_t keptDigits = 800;
// Beyond this decimal exponent (of 0.ddd) every value is infinite or zero.
constexpr long long exponentLimit = 100000;

// A text that the caller has already checked against a grammar (optional
// sign, digits with at most one '.', optional exponent) as a double. Some C
// runtimes take time growing with the square of the digit count, and lose
// track of exponents that a long run of digits offsets; so strtod is given
// the same value in a short form: at most 801 significant digits and an
// exponent worked out here, which rounds exactly as the whole text would.
double readDouble(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
  std::string shortText = negative ? "-0." : "0.";
  long long point = 0;  // value = 0.digits × 10^point, before the exponent
  std::size_t kept = 0;
  bool seenPoint = false, nonzero = false, dropped = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    if (!isDigit(c)) break;
    if (!nonzero && c == '0') {  // a leading zero
      if (seenPoint) --point;
      continue;
    }
    nonzero = true;
    if (!seenPoint) ++point;
    if (kept < keptDigits) {
      shortText += c;
      ++kept;
    } else if (c != '0') {
      dropped = true;
    }
  }
  if (!nonzero) return negative ? -0.0 : 0.0;  // whatever the exponent
  if (dropped) shortText += '1';
  // point lies within the text's length of zero, so an exponent past that
  // length and the limit decides alone, and can stop growing there.
  const long long saturation = static_cast<long long>(text.size()) + exponentLimit;
  long long exponent = 0;
  if (i < text.size()) ++i;  // e or E
  if (i < text.size()) {
    const bool negativeExponent = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    for (; i < text.size(); ++i) {
      if (exponent < saturation) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  long long total = point + exponent;
  if (total > exponentLimit) total = exponentLimit;
  if (total < -exponentLimit) total = -exponentLimit;
  shortText += 'e';
  shortText += std::to_string(total);
  return std::strtod(shortText.c_str(), nullptr);
}

bool equalsNoCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != lowerWord[i]) return false;
  }
  return true;
}

// digits[0..n) as a decimal integer, with 1 added or taken away. A result
// with a leading zero ("0999" from "1000") keeps it; the caller strips it.
std::string stepDigits(std::string digits, bool up) {
  std::size_t i = digits.size();
  while (i-- > 0) {
    if (up) {
      if (digits[i] != '9') { ++digits[i]; return digits; }
      digits[i] = '0';
    } else {
      if (digits[i] != '0') { --digits[i]; return digits; }
      digits[i] = '9';
    }
  }
  return up ? "1" + digits : digits;  // only "9..9" carries out of the top
}

// The decimal mantissa * 10^exponent read back as a double.
double readBack(const std::string& mantissa, int exponent) {
  char text[48];  // at most 18 digits and an exponent: the count is not needed
  (void)std::snprintf(text, sizeof text, "%se%d", mantissa.c_str(), exponent);
  return std::strtod(text, nullptr);
}

// Shortest digits of a finite v > 0: v == digits * 10^exponent after
// reading back, with no leading or trailing zeros in digits.
void shortestDigits(double v, std::string& digits, int& exponent) {
  for (int precision = 1; precision <= 17; ++precision) {
    // The nearest precision-digit decimal, d.ddd...e±X.
    char text[48];  // at most 17 digits and an exponent: the count is not needed
    (void)std::snprintf(text, sizeof text, "%.*e", precision - 1, v);
    std::string mantissa;
    const char* p = text;
    for (; *p != 'e'; ++p) {
      if (*p != '.') mantissa += *p;
    }
    const int e = static_cast<int>(std::strtol(p + 1, nullptr, 10)) - (precision - 1);
    double back = readBack(mantissa, e);
    if (back != v) {
      // At a power of two the doubles below v lie twice as close as those
      // above, so the nearest decimal can miss on the near side while its
      // neighbour on the far side still reads back as v.
      mantissa = stepDigits(mantissa, back < v);
      back = readBack(mantissa, e);
      if (back != v) continue;
    }
    std::size_t lead = 0;
    while (lead + 1 < mantissa.size() && mantissa[lead] == '0') ++lead;
    mantissa.erase(0, lead);
    exponent = e;
    while (mantissa.size() > 1 && mantissa.back() == '0') {
      mantissa.pop_back();
      ++exponent;
    }
    digits = mantissa;
    return;
  }
}

// Optional sign, digits with at most one '.', at least one digit, then an
// optional exponent: e or E, an optional sign, at least one digit.
bool isDecimalText(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (isDigit(s[i])) ++digits;
    else if (s[i] == '.' && !point) point = true;
    else break;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == start) return false;
  }
  return i == s.size();
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumberText(std::string_view s) {
  std::size_t i = 0;
  auto digitRun = [&] {
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    return i - start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') ++i;
  else if (digitRun() == 0) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digitRun() == 0) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digitRun() == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::string formatG(double value, int precision) {
  // Spelled out here because C runtimes disagree on them ("1.#INF",
  // "-nan(ind)", "-nan" for the NaN of 0.0/0.0); a NaN's sign means nothing
  // to a reader.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char small[64];
  const int n = std::snprintf(small, sizeof small, "%.*g", precision, value);
  if (n < 0) return std::string();
  std::string out;
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {  // only for precisions far beyond a double's 17 digits
    out.resize(static_cast<std::size_t>(n) + 1);
    (void)std::snprintf(out.data(), out.size(), "%.*g", precision, value);  // sized by the first call
    out.resize(static_cast<std::size_t>(n));
  }
  trimExponent(out);
  return out;
}

// Negative zero is written "-0": the text must read back as the same double,
// and "0" would read back as positive zero.
bool formatShortest(double value, std::string& out) {
  if (!std::isfinite(value)) return false;
  std::string result = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (magnitude == 0) {
    out = result + "0";
    return true;
  }
  std::string digits;
  int exponent = 0;
  shortestDigits(magnitude, digits, exponent);
  const int count = static_cast<int>(digits.size());
  if (magnitude >= 1e-6 && magnitude < 1e21) {
    const int point = count + exponent;  // digits before the decimal point
    if (exponent >= 0) {
      result += digits;
      result.append(static_cast<std::size_t>(exponent), '0');
    } else if (point > 0) {
      result += digits.substr(0, static_cast<std::size_t>(point));
      result += '.';
      result += digits.substr(static_cast<std::size_t>(point));
    } else {
      result += "0.";
      result.append(static_cast<std::size_t>(-point), '0');
      result += digits;
    }
  } else {
    const int scientific = count - 1 + exponent;
    result += digits[0];
    if (count > 1) {
      result += '.';
      result += digits.substr(1);
    }
    result += scientific < 0 ? "e-" : "e+";
    result += std::to_string(scientific < 0 ? -scientific : scientific);
  }
  out = result;
  return true;
}

bool parseAmount(std::string_view text, double& value) {
  std::string_view word = text;
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (equalsNoCase(word, "inf") || equalsNoCase(word, "infinity")) {
    const double inf = std::numeric_limits<double>::infinity();
    value = negative ? -inf : inf;
    return true;
  }
  if (equalsNoCase(word, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (!isDecimalText(text)) return false;
  const double parsed = readDouble(text);
  if (std::isinf(parsed)) return false;  // a finite text too large for a double
  value = parsed;
  return true;
}

bool parseJsonNumber(std::string_view text, double& value) {
  if (!isJsonNumberText(text)) return false;
  const double parsed = readDouble(text);
  if (std::isinf(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace num
