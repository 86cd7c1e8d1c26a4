// Number text for the display, the activity log and the state file. Written
// with the C library's printf in the C locale (nothing here ever calls
// setlocale); read by a conversion of our own, since some C runtimes' strtod
// does not round correctly. The grammar checks are done here too, so that
// every platform accepts exactly the same texts.
#include "app/sandbox/numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// ---- decimal to double ----------------------------------------------------------
// Between each double and the next lies the midpoint of the two; a decimal
// value rounds to the double whose neighbouring midpoints enclose it (at a
// midpoint itself, to the one with the even mantissa). The bit patterns of
// the positive doubles run in the order of their values, and so do the
// midpoints: the result's bit pattern is the count of midpoints below the
// value, found by a search that compares the value with a midpoint exactly,
// in integers, starting from an estimate in floating point. Infinity
// (0x7FF0...) comes out as one more pattern: the last midpoint, DBL_MAX +
// half an ulp, is where overflow begins.

// An unsigned integer, least significant limb first. The largest one used
// is 2664 bits: 801 decimal digits (2661 bits), or a 54-bit midpoint
// mantissa times 5^1124; a comparison shifts one side only up to the length
// of the other.
struct BigInt {
  std::uint32_t limb[84] = {};
  int size = 0;  // limbs in use; the top one is nonzero
};

// x = x * factor + add
void mulAdd(BigInt& x, std::uint32_t factor, std::uint32_t add) {
  std::uint64_t carry = add;
  for (int i = 0; i < x.size; ++i) {
    const std::uint64_t t = std::uint64_t{x.limb[i]} * factor + carry;
    x.limb[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) x.limb[x.size++] = static_cast<std::uint32_t>(carry);
}

void mulPow5(BigInt& x, long long n) {
  for (; n >= 13; n -= 13) mulAdd(x, 1220703125u, 0);  // 5^13, the most that fits a limb
  std::uint32_t rest = 1;
  for (; n > 0; --n) rest *= 5;
  mulAdd(x, rest, 0);
}

// out = x * f, f < 2^64
void mulWide(const BigInt& x, std::uint64_t f, BigInt& out) {
  const std::uint32_t parts[2] = {static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(f >> 32)};
  out.size = x.size + 2;
  std::memset(out.limb, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(out.size));
  for (int j = 0; j < 2; ++j) {
    std::uint64_t carry = 0;
    for (int i = 0; i < x.size; ++i) {
      const std::uint64_t t = std::uint64_t{x.limb[i]} * parts[j] + out.limb[i + j] + carry;
      out.limb[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    out.limb[x.size + j] = static_cast<std::uint32_t>(carry);
  }
  while (out.size > 0 && out.limb[out.size - 1] == 0) --out.size;
}

long long bitLength(const BigInt& x) {
  if (x.size == 0) return 0;
  long long bits = 32LL * (x.size - 1);
  for (std::uint32_t top = x.limb[x.size - 1]; top != 0; top >>= 1) ++bits;
  return bits;
}

void shiftLeft(BigInt& x, long long bits) {
  if (x.size == 0 || bits == 0) return;
  const int words = static_cast<int>(bits / 32), rest = static_cast<int>(bits % 32);
  std::uint32_t spill = 0;
  if (rest != 0) {
    for (int i = 0; i < x.size; ++i) {
      const std::uint32_t limb = x.limb[i];
      x.limb[i] = (limb << rest) | spill;
      spill = limb >> (32 - rest);
    }
    if (spill != 0) x.limb[x.size++] = spill;
  }
  std::memmove(x.limb + words, x.limb, sizeof(std::uint32_t) * static_cast<std::size_t>(x.size));
  std::memset(x.limb, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(words));
  x.size += words;
}

// The sign of a * 2^shiftA - b * 2^shiftB. Only when both have the same bit
// length is one shifted, and then to that length.
int compareScaled(const BigInt& a, long long shiftA, const BigInt& b, long long shiftB) {
  const long long lengthA = bitLength(a) + shiftA, lengthB = bitLength(b) + shiftB;
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
  BigInt shifted = shiftA > shiftB ? a : b;
  shiftLeft(shifted, shiftA > shiftB ? shiftA - shiftB : shiftB - shiftA);
  const BigInt& other = shiftA > shiftB ? b : a;
  for (int i = shifted.size; i-- > 0;) {  // equal lengths: equal sizes
    if (shifted.limb[i] != other.limb[i]) {
      const bool aIsLess = (shifted.limb[i] < other.limb[i]) == (shiftA > shiftB);
      return aIsLess ? -1 : 1;
    }
  }
  return 0;
}

constexpr std::uint64_t infinityBits = 0x7FF0000000000000u;

// The sign of value - (midpoint between the doubles with bit patterns i and
// i + 1), where value * 5^max(-q, 0) = scaled * 2^q and fives = 5^max(-q, 0).
int compareWithMidpoint(const BigInt& scaled, long long q, const BigInt& fives, std::uint64_t i) {
  const std::uint64_t biased = i >> 52, fraction = i & 0xFFFFFFFFFFFFFu;
  const std::uint64_t mantissa = biased == 0 ? fraction : fraction | std::uint64_t{1} << 52;
  // The double is mantissa * 2^(e - 1075) with e = max(biased, 1); the next
  // one lies 2^(e - 1075) above, across a power of two too.
  const long long exponent = static_cast<long long>(biased == 0 ? 1 : biased) - 1076;
  BigInt midpoint;
  mulWide(fives, 2 * mantissa + 1, midpoint);
  return compareScaled(scaled, q, midpoint, exponent);
}

// x is about head(x, e) * 2^e: its top three limbs as a double.
double head(const BigInt& x, long long& exponent) {
  const int from = x.size > 3 ? x.size - 3 : 0;
  double h = 0;
  for (int i = x.size; i-- > from;) h = h * 4294967296.0 + x.limb[i];
  exponent = 32LL * from;
  return h;
}

// The double nearest to digits * 10^exponent, ties to even; digits holds at
// most 801 significant decimal digits, and may begin with zeros.
double nearestDouble(std::string_view digits, long long exponent) {
  std::size_t first = 0;
  while (first < digits.size() && digits[first] == '0') ++first;
  if (first == digits.size()) return 0;
  // value < 10^top, and value >= 10^(top - 1)
  const long long top = exponent + static_cast<long long>(digits.size() - first);
  if (top > 310) return std::numeric_limits<double>::infinity();  // at least 1e310
  if (top < -323) return 0;  // < 1e-324, below half the smallest subnormal
  BigInt scaled, fives;
  std::uint32_t chunk = 0, chunkScale = 1;
  for (std::size_t i = first; i < digits.size(); ++i) {
    chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i] - '0');
    chunkScale *= 10;
    if (chunkScale == 1000000000u || i + 1 == digits.size()) {
      mulAdd(scaled, chunkScale, chunk);
      chunk = 0;
      chunkScale = 1;
    }
  }
  // value = digits * 5^exponent * 2^exponent; the fives go to whichever
  // side keeps them whole.
  fives.limb[0] = 1;
  fives.size = 1;
  if (exponent > 0) mulPow5(scaled, exponent);
  else mulPow5(fives, -exponent);
  // The answer is the first pattern whose midpoint above is not below the value.
  auto atOrAbove = [&](std::uint64_t i) {
    return i >= infinityBits || compareWithMidpoint(scaled, exponent, fives, i) <= 0;
  };
  // The estimate is off by a few ulps at most; a bracket around it grows
  // by doubling steps, then a binary search closes it.
  long long scaledExponent = 0, fivesExponent = 0;
  const double scaledHead = head(scaled, scaledExponent), fivesHead = head(fives, fivesExponent);
  const double estimate =
      std::ldexp(scaledHead / fivesHead, static_cast<int>(scaledExponent + exponent - fivesExponent));
  std::uint64_t guess;
  std::memcpy(&guess, &estimate, sizeof guess);
  std::uint64_t low = 0, high = infinityBits;
  if (atOrAbove(guess)) {
    high = guess;
    for (std::uint64_t step = 1; high > 0; step *= 2) {
      const std::uint64_t probe = high > step ? high - step : 0;
      if (!atOrAbove(probe)) {
        low = probe + 1;
        break;
      }
      high = probe;
    }
  } else {
    low = guess + 1;
    for (std::uint64_t step = 1; low < infinityBits; step *= 2) {
      const std::uint64_t probe = infinityBits - low > step ? low + step : infinityBits;
      if (atOrAbove(probe)) {
        high = probe;
        break;
      }
      low = probe + 1;
    }
  }
  while (low < high) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (atOrAbove(middle)) high = middle;
    else low = middle + 1;
  }
  // On the midpoint above an odd mantissa: up to the even one.
  if (low < infinityBits && (low & 1) != 0 && compareWithMidpoint(scaled, exponent, fives, low) == 0) ++low;
  double result;
  std::memcpy(&result, &low, sizeof result);
  return result;
}

// Significant digits passed on as they are. A halfway case between two
// doubles needs fewer than 800 to write; every digit after them only matters
// as to whether it is zero, so one sticky digit stands for them all.
constexpr std::size_t keptDigits = 800;
// Beyond this decimal exponent (of 0.ddd) every value is infinite or zero.
constexpr long long exponentLimit = 100000;

// A text that the caller has already checked against a grammar (optional
// sign, digits with at most one '.', optional exponent) as a double. The
// conversion is given the same value in a short form: at most 801
// significant digits and an exponent worked out here, which rounds exactly
// as the whole text would, in time linear in the text's length.
double readDouble(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
  char kept[keptDigits + 1];  // the significant digits, and a sticky one
  std::size_t count = 0;
  long long point = 0;  // value = 0.digits × 10^point, before the exponent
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
    if (count < keptDigits) {
      kept[count++] = c;
    } else if (c != '0') {
      dropped = true;
    }
  }
  if (!nonzero) return negative ? -0.0 : 0.0;  // whatever the exponent
  if (dropped) kept[count++] = '1';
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
  const double magnitude = nearestDouble({kept, count}, total - static_cast<long long>(count));
  return negative ? -magnitude : magnitude;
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
    double back = nearestDouble(mantissa, e);
    if (back != v) {
      // At a power of two the doubles below v lie twice as close as those
      // above, so the nearest decimal can miss on the near side while its
      // neighbour on the far side still reads back as v.
      mantissa = stepDigits(mantissa, back < v);
      back = nearestDouble(mantissa, e);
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
