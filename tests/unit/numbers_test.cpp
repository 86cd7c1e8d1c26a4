// Number text: %g for the display and the log, shortest round-trip decimals
// for the state file, the amount parser and the JSON number parser. Pure
// functions only (no fakes), so this file also runs in the Windows build under
// Wine, where the C runtime's printf and strtod are different code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/sandbox/numbers.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bitsOf(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double fromBits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Exact bits, so that -0 and 0 differ.
testing::AssertionResult sameDouble(double got, double want) {
  if (bitsOf(got) == bitsOf(want)) return testing::AssertionSuccess();
  char text[80];
  std::snprintf(text, sizeof text, "got %.17g, want %.17g", got, want);
  return testing::AssertionFailure() << text;
}

// ---- exact decimals ----------------------------------------------------------------
// The reference for both directions, worked out with integers so that no C
// runtime's printf or strtod takes part: the exact decimal of any double and
// of the midpoints between neighbouring doubles.

// value = 0.digits × 10^point, digits without leading or trailing zeros.
struct Decimal {
  std::string digits;
  long point;
};

// The exact decimal of mantissa × 2^exponent2 (mantissa > 0), worked out
// with a small big integer (base 10^9, least significant limb first).
Decimal exactDecimal(std::uint64_t mantissa, int exponent2) {
  std::vector<std::uint32_t> limbs;
  for (std::uint64_t m = mantissa; m > 0; m /= 1000000000u) limbs.push_back(static_cast<std::uint32_t>(m % 1000000000u));
  auto multiply = [&limbs](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      const std::uint64_t x = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(x % 1000000000u);
      carry = x / 1000000000u;
    }
    for (; carry > 0; carry /= 1000000000u) limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
  };
  // m × 2^e is m × 2^e when e >= 0, else m × 5^-e / 10^-e; 13 fives or 29
  // twos at a time (a limb times either fits in 64 bits).
  const std::uint32_t base = exponent2 < 0 ? 5 : 2;
  for (int left = exponent2 < 0 ? -exponent2 : exponent2; left > 0;) {
    const int step = std::min(left, exponent2 < 0 ? 13 : 29);
    std::uint32_t factor = 1;
    for (int i = 0; i < step; ++i) factor *= base;
    multiply(factor);
    left -= step;
  }
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(limbs[i]);
    digits += std::string(9 - limb.size(), '0') + limb;
  }
  const long point = static_cast<long>(digits.size()) + (exponent2 < 0 ? exponent2 : 0);
  while (digits.back() == '0') digits.pop_back();
  return {digits, point};
}

// Plain positional text, as both grammars read it: 0.000ddd, ddd.ddd or ddd000.
std::string positional(const std::string& digits, long point) {
  const long n = static_cast<long>(digits.size());
  if (point <= 0) return "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  if (point >= n) return digits + std::string(static_cast<std::size_t>(point - n), '0');
  return digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
}

// The digits padded with zeros and ended by a 1, `total` significant digits in all.
std::string withFinalOne(const std::string& digits, std::size_t total) {
  return digits + std::string(total - digits.size() - 1, '0') + "1";
}

struct LongCase {
  std::string name;
  std::string text;
  double value;
  bool json;  // also valid JSON
};

void expectBothParsers(const LongCase& c) {
  double value = 42;
  EXPECT_TRUE(num::parseAmount(c.text, value)) << c.name;
  EXPECT_TRUE(sameDouble(value, c.value)) << c.name;
  value = 42;
  if (c.json) {
    EXPECT_TRUE(num::parseJsonNumber(c.text, value)) << c.name;
    EXPECT_TRUE(sameDouble(value, c.value)) << c.name;
  } else {
    EXPECT_FALSE(num::parseJsonNumber(c.text, value)) << c.name;
  }
}

bool operator<(const Decimal& a, const Decimal& b) {  // both nonzero
  return a.point != b.point ? a.point < b.point : a.digits < b.digits;
}

bool operator==(const Decimal& a, const Decimal& b) { return a.point == b.point && a.digits == b.digits; }

// d.ddd…e±x: JSON, and a form both grammars read.
std::string scientific(const Decimal& d) {
  return d.digits.substr(0, 1) + (d.digits.size() > 1 ? "." + d.digits.substr(1) : "") + "e" +
         std::to_string(d.point - 1);
}

// A positive finite double, and the midpoints to its neighbours: every value
// strictly between them reads back as it, and the midpoints themselves when
// its mantissa is even.
struct Neighbourhood {
  Decimal value, lower, upper;
  bool evenMantissa;
};

Neighbourhood neighbourhood(double v) {
  const std::uint64_t bits = bitsOf(v);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFu;
  const std::uint64_t m = fraction | (biased ? std::uint64_t{1} << 52 : 0);  // v = m × 2^e
  const int e = (biased ? biased : 1) - 1075;
  // Below a power of two (but the smallest normal) the doubles lie twice as close.
  const bool narrowBelow = fraction == 0 && biased > 1;
  return {exactDecimal(m, e), narrowBelow ? exactDecimal(4 * m - 1, e - 2) : exactDecimal(2 * m - 1, e - 1),
          exactDecimal(2 * m + 1, e - 1), m % 2 == 0};
}

// The state file's digits for v > 0 as a correctly rounding printf and
// strtod give them (glibc's, say): the fewest significant digits that read
// back as v, and of those the nearest to v, a tie going to the even digit.
Decimal expectedShortest(double v) {
  const Neighbourhood n = neighbourhood(v);
  auto readsBack = [&n](const Decimal& d) {
    return (n.lower < d && d < n.upper) || (n.evenMantissa && (d == n.lower || d == n.upper));
  };
  auto trimmed = [](std::string digits, long point) {
    while (digits.back() == '0') digits.pop_back();
    return Decimal{digits, point};
  };
  const Decimal& x = n.value;
  for (std::size_t count = 1; count <= 17; ++count) {
    if (x.digits.size() <= count) return x;
    const std::string down = x.digits.substr(0, count);
    std::string up = down;
    long upPoint = x.point;
    std::size_t i = up.size();
    while (i > 0 && up[i - 1] == '9') up[--i] = '0';
    if (i == 0) {
      up.insert(0, "1");
      ++upPoint;
    } else {
      ++up[i - 1];
    }
    const std::string rest = x.digits.substr(count);  // no trailing zeros: "5" alone is a tie
    const bool upIsNearer = rest > "5" || (rest == "5" && (down.back() - '0') % 2 == 1);
    const Decimal nearer = upIsNearer ? trimmed(up, upPoint) : trimmed(down, x.point);
    const Decimal farther = upIsNearer ? trimmed(down, x.point) : trimmed(up, upPoint);
    if (readsBack(nearer)) return nearer;
    if (readsBack(farther)) return farther;
  }
  return {};  // never: 17 digits always read back
}

// The value of a formatShortest text, its sign dropped.
Decimal decimalOfText(const std::string& text) {
  Decimal d{"", 0};
  std::size_t end = text.find('e');
  const long exponent = end == std::string::npos ? 0 : std::stol(text.substr(end + 1));
  if (end == std::string::npos) end = text.size();
  bool seenPoint = false;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = text[i];
    if (c == '-') continue;
    if (c == '.') {
      seenPoint = true;
    } else if (d.digits.empty() && c == '0') {
      if (seenPoint) --d.point;  // a leading zero
    } else {
      if (!seenPoint) ++d.point;
      d.digits += c;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  d.point += exponent;
  return d;
}

TEST(Numbers, ExactDecimalHelper) {
  // The helper that builds the long rows, against known expansions.
  const Decimal half = exactDecimal(1, -1);
  EXPECT_EQ(half.digits, "5");
  EXPECT_EQ(half.point, 0);
  const Decimal onePlus = exactDecimal((std::uint64_t{1} << 53) + 1, -53);  // 1 + 2^-53
  EXPECT_EQ(positional(onePlus.digits, onePlus.point), "1.00000000000000011102230246251565404236316680908203125");
  const Decimal carries = exactDecimal(999999999, -104);  // carries of more than one limb
  EXPECT_EQ(carries.digits, "4930380652700943126191979749194110402440126283973853560382849536836147308349609375");
  EXPECT_EQ(carries.point, -22);
  const Decimal big = exactDecimal(3, 70);  // 3 × 2^70
  EXPECT_EQ(positional(big.digits, big.point), "3541774862152233910272");
  const Decimal tiny = exactDecimal(1, -1074);  // the smallest subnormal: 751 digits
  EXPECT_EQ(tiny.digits.size(), 751u);
  EXPECT_EQ(tiny.digits.substr(0, 10), "4940656458");
  EXPECT_EQ(tiny.point, -323);
  EXPECT_EQ(tiny.digits.substr(741), "3447265625");
  const Decimal max = exactDecimal((std::uint64_t{1} << 53) - 1, 971);  // the largest double: 309 digits
  EXPECT_EQ(max.point, 309);
  EXPECT_EQ(max.digits.substr(0, 10) + max.digits.substr(299), "17976931344124858368");
  // And the reference shortest texts, against ones worked out by hand.
  const struct {
    double value;
    const char* text;
  } shortest[] = {
      {0.1, "1e-1"},
      {1.25, "1.25e0"},
      {5e-324, "5e-324"},
      {kMax, "1.7976931348623157e308"},
      {std::ldexp(1.0, -24), "5.960464477539063e-8"},  // the farther neighbour: the nearer one reads below
      {std::ldexp(1.0, 50) + 0.25, "1.1258999068426242e15"},  // ...4.2 and ...4.3 both read back: the even one
  };
  for (const auto& c : shortest) EXPECT_EQ(scientific(expectedShortest(c.value)), c.text);
  const Decimal text = decimalOfText("-0.0000015e3");
  EXPECT_EQ(scientific(text), "1.5e-3");
}

TEST(Numbers, FormatGAsPrintf) {
  const struct {
    double value;
    int precision;
    const char* text;
  } cases[] = {
      {1.25, 8, "1.25"},
      {8, 8, "8"},
      {100, 8, "100"},
      {0.1, 4, "0.1"},
      {1, 4, "1"},
      {25, 4, "25"},
      {0.1, 8, "0.1"},
      {1.4500000000000002, 8, "1.45"},
      {123456789, 8, "1.2345679e+08"},
      {12345678, 8, "12345678"},
      {12345678, 4, "1.235e+07"},
      {0.00001, 8, "1e-05"},
      {0.0001, 8, "0.0001"},
      {0.000123456789, 8, "0.00012345679"},
      {-2.5, 8, "-2.5"},
      {0, 8, "0"},
      {-0.0, 8, "-0"},
      {1e8, 8, "1e+08"},
      {99999999.5, 8, "1e+08"},  // rounding carries into the exponent
      {0.123456789, 8, "0.12345679"},
      {0.123456789, 4, "0.1235"},
      {5.551115123125783e-17, 8, "5.5511151e-17"},
      {0.9999999999999999, 8, "1"},
      {0.30000000000000004, 8, "0.3"},
      {1e100, 8, "1e+100"},
      {1e-100, 8, "1e-100"},
      {kMax, 8, "1.7976931e+308"},
      {kMax, 4, "1.798e+308"},
      {5e-324, 8, "4.9406565e-324"},
      {1234.5, 4, "1234"},              // an exact tie rounds to even
      {123456785, 8, "1.2345678e+08"},  // likewise
      {kInf, 8, "inf"},
      {-kInf, 8, "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(num::formatG(c.value, c.precision), c.text) << c.text << " at precision " << c.precision;
  }
  EXPECT_EQ(num::formatG(std::numeric_limits<double>::quiet_NaN(), 8), "nan");
  EXPECT_EQ(num::formatG(-std::numeric_limits<double>::quiet_NaN(), 8), "nan");
}

TEST(Numbers, FormatGBalancesOfTheFaucetAndSend) {
  double balance = 1.25;
  balance += 0.1;
  balance += 0.1;
  EXPECT_EQ(num::formatG(balance, 8), "1.45");
  double tenths = 0;
  for (int i = 0; i < 3; ++i) tenths += 0.1;
  EXPECT_EQ(num::formatG(tenths, 8), "0.3");
  EXPECT_EQ(num::formatG(tenths - 0.3, 8), "5.5511151e-17");
  for (int i = 3; i < 10; ++i) tenths += 0.1;
  EXPECT_EQ(num::formatG(tenths, 8), "1");
}

TEST(Numbers, FormatShortestLayout) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {8, "8"},
      {100, "100"},
      {1.25, "1.25"},
      {0.95, "0.95"},
      {0.1, "0.1"},
      {1.4500000000000002, "1.4500000000000002"},
      {0.30000000000000004, "0.30000000000000004"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e20, "100000000000000000000"},
      {9.999999999999999e20, "999999999999999900000"},  // last positional value
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e-6, "0.000001"},                                // first positional value
      {1.5e-6, "0.0000015"},
      {9.99e-7, "9.99e-7"},
      {1e-7, "1e-7"},
      {5.551115123125783e-17, "5.551115123125783e-17"},
      {5e-324, "5e-324"},                                // smallest subnormal
      {2.225073858507201e-308, "2.225073858507201e-308"},   // largest subnormal
      {2.2250738585072014e-308, "2.2250738585072014e-308"}, // smallest normal
      {kMax, "1.7976931348623157e+308"},
      {9007199254740992.0, "9007199254740992"},          // 2^53
      {9007199254740994.0, "9007199254740994"},          // spacing 2 above 2^53
      {0, "0"},
      {-0.0, "-0"},                                      // reads back as -0
      {-1.25, "-1.25"},
      {-100, "-100"},
      {-1e21, "-1e+21"},
      {-5e-324, "-5e-324"},
      {-0.000001, "-0.000001"},
      // Powers of two whose nearest 16-digit decimal falls just outside the
      // narrower lower half of their rounding interval, while the next
      // decimal up reads back.
      {5.960464477539063e-08, "5.960464477539063e-8"},   // 2^-24
      {5.684341886080802e-14, "5.684341886080802e-14"},  // 2^-44
      {6.189700196426902e+26, "6.189700196426902e+26"},  // 2^89
      {7.120236347223045e-307, "7.120236347223045e-307"},  // 2^-1017
      // Just below a power of two some C runtimes' strtod reads the nearest
      // decimal as the power itself; written with it, the shortest text
      // would be one digit off.
      {std::ldexp(1.0, 896), "5.282945311356653e+269"},
      {std::nextafter(std::ldexp(1.0, 896), 0.0), "5.282945311356652e+269"},
      {std::ldexp(1.0, -792), "3.8392238435728152e-239"},
      {std::nextafter(std::ldexp(1.0, -792), 0.0), "3.839223843572815e-239"},
      {std::ldexp(1.0, 1023), "8.98846567431158e+307"},
  };
  for (const auto& c : cases) {
    std::string out = "unchanged";
    ASSERT_TRUE(num::formatShortest(c.value, out)) << c.text;
    EXPECT_EQ(out, c.text);
  }
  EXPECT_TRUE(sameDouble(std::ldexp(1.0, -24), 5.960464477539063e-08));
  EXPECT_TRUE(sameDouble(std::ldexp(1.0, 89), 6.189700196426902e+26));
}

TEST(Numbers, FormatShortestRefusesNonFinite) {
  for (double v : {kInf, -kInf, std::numeric_limits<double>::quiet_NaN()}) {
    std::string out = "unchanged";
    EXPECT_FALSE(num::formatShortest(v, out));
    EXPECT_EQ(out, "unchanged");
  }
}

// Significant digits of a formatShortest text: no sign, no point, no exponent,

TEST(Numbers, FormatShortestGivesTheExactShortestText) {
  // Each written text against the exact reference: the same digits as a
  // correctly rounding C runtime gives, on every platform, and read back by
  // our own reader to the same bits; the reference text itself reads as v.
  // The doubles just below the powers of two are where a reader slips most.
  auto check = [](double v) {
    std::string out;
    ASSERT_TRUE(num::formatShortest(v, out));
    const double magnitude = std::fabs(v);
    const bool positional = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
    EXPECT_EQ(out.find('e') == std::string::npos, positional) << out;
    double back = 42;
    ASSERT_TRUE(num::parseJsonNumber(out, back)) << out;  // also proves the JSON grammar
    EXPECT_TRUE(sameDouble(back, v)) << out;
    if (magnitude == 0) return;
    const Decimal want = expectedShortest(magnitude);
    EXPECT_TRUE(decimalOfText(out) == want) << out << ", want " << scientific(want);
    double read = 42;
    EXPECT_TRUE(num::parseJsonNumber(scientific(want), read) && sameDouble(read, magnitude)) << scientific(want);
  };
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  };
  int checked = 0;
  for (int i = 0; i < 4000; ++i) {  // any bit pattern: mostly huge and tiny exponents
    const double v = fromBits(next());
    if (!std::isfinite(v)) continue;
    check(v);
    ++checked;
  }
  for (int i = 0; i < 3000; ++i) {  // magnitudes around the positional range
    const double mantissa = static_cast<double>(next() >> 11);  // 53 random bits
    const int shift = static_cast<int>(next() % 150) - 100;
    check(std::ldexp(mantissa, shift - 52));
  }
  for (int k = -1074; k <= 1023; ++k) {  // every power of two and the double below it
    check(std::ldexp(1.0, k));
    check(-std::nextafter(std::ldexp(1.0, k), 0.0));
  }
  EXPECT_GT(checked, 3900);
}

struct ParseCase {
  const char* text;
  bool ok;
  double value;  // when ok
};

TEST(Numbers, ParseAmount) {
  const ParseCase cases[] = {
      {"1.5", true, 1.5},
      {"2", true, 2},
      {"+3", true, 3},
      {"0", true, 0},
      {"-0", true, -0.0},
      {"-2", true, -2},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"+.5e-3", true, 0.0005},
      {"1e5", true, 1e5},
      {"1E+5", true, 1e5},
      {"0.30000000000000004", true, 0.30000000000000004},
      {"1.7976931348623157e308", true, kMax},
      {"5e-324", true, 5e-324},  // subnormal
      {"4.9e-324", true, 5e-324},
      {"5.282945311356652e+269", true, std::nextafter(std::ldexp(1.0, 896), 0.0)},  // just below 2^896
      {"5.282945311356653e+269", true, std::ldexp(1.0, 896)},
      {"1e-400", true, 0},       // underflow is just zero
      {"00012", true, 12},
      {"inf", true, kInf},
      {"Infinity", true, kInf},
      {"-INF", true, -kInf},
      {"+iNfInItY", true, kInf},
      {"NaN", true, kNan},       // any NaN: the send refuses it, not the parser
      {"nan", true, kNan},
      {"NAN", true, kNan},
      {"-nan", true, kNan},
      {"+NaN", true, kNan},
      {"nana", false, 0},
      {"na", false, 0},
      {"1.000.50", false, 0},
      {"1e400", false, 0},       // overflow
      {"-1e400", false, 0},
      {"1.8e308", false, 0},
      {"Amount", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {".", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"e5", false, 0},
      {"0x10", false, 0},        // no hexadecimal
      {"0x1p3", false, 0},
      {" 2", false, 0},          // no trimming here
      {"2 ", false, 0},
      {"1_000", false, 0},       // no digit separators
      {"1,5", false, 0},         // the caller turns commas into points
      {"--1", false, 0},
      {"infin", false, 0},
      {"infinityy", false, 0},
      {"nan(1)", false, 0},
      {"\xD9\xA1", false, 0},    // Arabic-Indic digit one
      {"1e5.5", false, 0},
  };
  for (const auto& c : cases) {
    double value = 42;
    EXPECT_EQ(num::parseAmount(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok && std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value)) << c.text;  // whichever NaN
    } else if (c.ok) {
      EXPECT_TRUE(sameDouble(value, c.value)) << c.text;
    }
  }
}

TEST(Numbers, ParseJsonNumber) {
  const ParseCase cases[] = {
      {"0", true, 0},
      {"-0", true, -0.0},
      {"8", true, 8},
      {"1.25", true, 1.25},
      {"-1.5e3", true, -1500},
      {"1E+2", true, 100},
      {"0.5e-1", true, 0.05},
      {"1.4500000000000002", true, 1.4500000000000002},
      {"123456789012345680000", true, 123456789012345680000.0},
      {"1.7976931348623157e+308", true, kMax},
      {"5e-324", true, 5e-324},
      {"1e-400", true, 0},
      {"-5.282945311356652e269", true, -std::nextafter(std::ldexp(1.0, 896), 0.0)},  // just below 2^896
      {"5.282945311356653e269", true, std::ldexp(1.0, 896)},
      {"3.839223843572815e-239", true, std::nextafter(std::ldexp(1.0, -792), 0.0)},  // just below 2^-792
      {"8.988465674311579e+307", true, std::nextafter(std::ldexp(1.0, 1023), 0.0)},  // just below 2^1023
      {"", false, 0},
      {"-", false, 0},
      {"+1", false, 0},
      {"01", false, 0},
      {"-01", false, 0},
      {"1.", false, 0},
      {".5", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1.5.2", false, 0},
      {"--1", false, 0},
      {"Infinity", false, 0},
      {"-Infinity", false, 0},
      {"NaN", false, 0},
      {"0x10", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1e400", false, 0},
      {"-1e400", false, 0},
      {"1.8e308", false, 0},
  };
  for (const auto& c : cases) {
    double value = 42;
    EXPECT_EQ(num::parseJsonNumber(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_TRUE(sameDouble(value, c.value)) << c.text;
    } else {
      EXPECT_EQ(value, 42) << "changed on failure: " << c.text;
    }
  }
}

// ---- long numbers ------------------------------------------------------------------
// A halfway case between two doubles takes up to some 770 significant digits
// to write, and any nonzero digit after them, however far to the right, tips
// it; and a text of any length must parse in time proportional to its length.

TEST(Numbers, LongNumbersRoundCorrectly) {
  const double one = 1, oneUp = std::nextafter(1.0, 2.0);
  const double minNormal = std::ldexp(1.0, -1022), minNormalUp = std::nextafter(minNormal, 1.0);
  const double maxSubnormal = std::nextafter(minNormal, 0.0), minSubnormal = std::ldexp(1.0, -1074);
  const std::uint64_t p53 = std::uint64_t{1} << 53;
  const Decimal h1 = exactDecimal(p53 + 1, -53);               // halfway between 1 and its successor
  const Decimal hn = exactDecimal(p53 + 1, -1075);             // halfway above the smallest normal
  const Decimal hs = exactDecimal(p53 - 1, -1075);             // halfway below it
  const Decimal h0 = exactDecimal(1, -1075);                   // halfway between 0 and the smallest subnormal
  ASSERT_EQ(hn.digits.size(), 768u);                           // the longest a halfway case has
  std::string below = h1.digits;                               // just below halfway: ...24999...9
  below.back() = static_cast<char>(below.back() - 1);
  below += std::string(100000 - below.size(), '9');
  std::string hsShort = hs.digits;                             // halfway below, its last digit dropped
  hsShort.pop_back();

  const LongCase cases[] = {
      // A tie goes to the even neighbour; a 1 anywhere after it, however far, rounds up.
      {"1 + 2^-53 exactly", positional(h1.digits, h1.point), one, true},
      {"1 + 2^-53, a 1 as the 800th digit", positional(withFinalOne(h1.digits, 800), h1.point), oneUp, true},
      {"1 + 2^-53, a 1 as the 801st digit", positional(withFinalOne(h1.digits, 801), h1.point), oneUp, true},
      {"1 + 2^-53, a 1 as the 802nd digit", positional(withFinalOne(h1.digits, 802), h1.point), oneUp, true},
      {"1 + 2^-53, a 1 as the 100,000th digit", positional(withFinalOne(h1.digits, 100000), h1.point), oneUp, true},
      {"1 + 2^-53 and 100,000 zeros", positional(h1.digits + std::string(100000, '0'), h1.point), one, true},
      {"just below 1 + 2^-53, 100,000 digits", positional(below, h1.point), one, true},
      {"800 nines", "0." + std::string(800, '9'), one, true},
      {"801 nines", "0." + std::string(801, '9'), one, true},
      {"100,000 nines, e-100000", std::string(100000, '9') + "e-100000", one, true},
      // Halfway cases among the smallest normals, where all 768 digits count.
      {"halfway above the smallest normal", positional(hn.digits, hn.point), minNormal, true},
      {"halfway above the smallest normal, a 1 as the 801st digit", positional(withFinalOne(hn.digits, 801), hn.point),
       minNormalUp, true},
      {"halfway above the smallest normal, a 1 as the 100,000th digit",
       positional(withFinalOne(hn.digits, 100000), hn.point), minNormalUp, true},
      {"halfway below the smallest normal", positional(hs.digits, hs.point), minNormal, true},
      {"halfway below the smallest normal, its last digit dropped", positional(hsShort, hs.point), maxSubnormal,
       true},
      {"half the smallest subnormal", positional(h0.digits, h0.point), 0, true},
      {"half the smallest subnormal, a 1 as the 100,000th digit", positional(withFinalOne(h0.digits, 100000), h0.point),
       minSubnormal, true},
      {"-(1 + 2^-53), a 1 as the 100,000th digit", "-" + positional(withFinalOne(h1.digits, 100000), h1.point),
       -oneUp, true},
      // Leading zeros are not significant digits: 100,000 of them, then the halfway case.
      {"100,000 leading zeros in the fraction", "0." + std::string(100000, '0') + withFinalOne(h1.digits, 900) + "e100001",
       oneUp, true},
      {"100,000 leading zeros in the fraction, a tie", "0." + std::string(100000, '0') + h1.digits + "e+100001", one,
       true},
      {"100,000 leading zeros before the point", std::string(100000, '0') + positional(withFinalOne(h1.digits, 900), 1),
       oneUp, false},
      {"100,000 leading zeros, then a point", std::string(100000, '0') + ".5", 0.5, false},
      // A long integer part moved back by the exponent.
      {"100,001-digit integer, e-100000", withFinalOne(h1.digits, 100001) + "e-100000", oneUp, true},
      {"a point after 100,000 digits", positional(withFinalOne(h1.digits, 100002), 100000) + "E-99999", oneUp, true},
  };
  for (const auto& c : cases) expectBothParsers(c);
}

TEST(Numbers, HalfwayCasesOfPseudoRandomDoubles) {
  // For doubles a < b, neighbours anywhere in the range (subnormals too): the
  // exact decimal of their midpoint goes to the even one; with a 1 far to
  // the right it goes to b; a hair below, written with a long run of nines,
  // it goes to a.
  std::uint64_t state = 0x2545F4914F6CDD1Du;
  auto next = [&state] {  // xorshift64
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int checked = 0; checked < 300;) {
    const std::uint64_t bits = next() & 0x7FFFFFFFFFFFFFFFu;  // positive
    const double a = fromBits(bits), b = std::nextafter(a, kInf);
    if (!std::isfinite(b)) continue;
    ++checked;
    // a = m × 2^e with the implicit bit made explicit.
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t m = (bits & 0xFFFFFFFFFFFFFu) | (biased ? std::uint64_t{1} << 52 : 0);
    const int e = (biased ? biased : 1) - 1075;
    const Decimal mid = exactDecimal(2 * m + 1, e - 1);
    const double even = (bitsOf(a) & 1) ? b : a;
    std::string below = mid.digits;
    below.back() = static_cast<char>(below.back() - 1);
    below += std::string(800 + next() % 1200 - std::min<std::size_t>(below.size(), 800), '9');
    const std::size_t farOne = std::max<std::size_t>(mid.digits.size() + 1, 790 + next() % 1200);
    const LongCase cases[] = {
        {"midpoint above " + num::formatG(a, 17), positional(mid.digits, mid.point), even, true},
        {"just above the midpoint above " + num::formatG(a, 17), positional(withFinalOne(mid.digits, farOne), mid.point),
         b, true},
        {"just below the midpoint above " + num::formatG(a, 17), positional(below, mid.point), a, true},
    };
    for (const auto& c : cases) expectBothParsers(c);
  }
}

TEST(Numbers, NarrowSideOfEveryPowerOfTwo) {
  // Below 2^k the doubles lie half as far apart as above it, so the midpoint
  // to the double below is 2^k - 2^(k-54). Exactly there a tie goes to 2^k
  // (the even one); a hair below goes down; a 1 far to the right, up.
  for (int k = -1021; k <= 1023; ++k) {
    const double power = std::ldexp(1.0, k), below = std::nextafter(power, 0.0);
    const Decimal mid = exactDecimal((std::uint64_t{1} << 54) - 1, k - 54);
    std::string hair = mid.digits;
    hair.back() = static_cast<char>(hair.back() - 1);
    hair += std::string(820 - std::min<std::size_t>(hair.size(), 800), '9');
    const std::string name = "the midpoint below 2^" + std::to_string(k);
    const LongCase cases[] = {
        {name, scientific(mid), power, true},
        {"a hair below " + name, positional(hair, mid.point), below, true},
        {"a 1 far after " + name, "-" + scientific({withFinalOne(mid.digits, 805), mid.point}), -power, true},
    };
    for (const auto& c : cases) expectBothParsers(c);
  }
}

TEST(Numbers, OverflowThreshold) {
  // Half an ulp above the largest double, 2^1024 - 2^970, a tie goes to the
  // even neighbour, which is infinity: refused. A hair below is the largest double.
  const Decimal threshold = exactDecimal((std::uint64_t{1} << 54) - 1, 970);
  ASSERT_EQ(threshold.point, 309);
  std::string hair = threshold.digits;
  hair.back() = static_cast<char>(hair.back() - 1);
  hair += std::string(500, '9');
  expectBothParsers({"a hair below the threshold", positional(hair, threshold.point), kMax, true});
  expectBothParsers({"a hair below the threshold, negative", "-" + scientific({hair, threshold.point}), -kMax, true});
  for (const std::string& text : {positional(threshold.digits, threshold.point),
                                  scientific(threshold), "-" + scientific(threshold),
                                  scientific({withFinalOne(threshold.digits, 2000), threshold.point})}) {
    double value = 42;
    EXPECT_FALSE(num::parseAmount(text, value)) << text.substr(0, 40);
    EXPECT_FALSE(num::parseJsonNumber(text, value)) << text.substr(0, 40);
    EXPECT_EQ(value, 42) << text.substr(0, 40);
  }
}

TEST(Numbers, LongExponentsSaturate) {
  const std::string million0(1000000, '0'), million9(1000000, '9');
  const LongCase accepted[] = {
      {"1e+000...01", "1e+" + million0 + "1", 10, true},
      {"1e-000...05", "1e-" + million0 + "5", 1e-5, true},
      {"1.5E000...0308", "1.5E" + million0 + "308", 1.5e308, true},
      {"a million-digit negative exponent underflows", "1e-" + million9, 0, true},
      {"a million-digit negative exponent, negative", "-1e-" + million9, -0.0, true},
      {"zero with a million-digit exponent", "0e" + million9, 0, true},
      {"minus zero with a million-digit exponent", "-0.000e+" + million9, -0.0, true},
      {"a 100,000-digit number with a million-digit negative exponent", std::string(100000, '7') + "e-" + million9, 0,
       true},
      // The exponent's sign decides, however far apart the digit count and the exponent are.
      {"0.000...1 (a million zeros) e+1000001", "0." + million0 + "1e+1000001", 1, true},
      {"a million-digit integer, e-999999", "1" + std::string(999999, '0') + "e-999999", 1, true},
  };
  for (const auto& c : accepted) expectBothParsers(c);

  // Overflow is refused, whatever the length.
  const std::string refused[] = {
      "1e" + million9,
      "-1e+" + million9,
      "0.0001e" + million9,
      "1" + std::string(400, '0'),
      "1" + std::string(100000, '0') + "e-99690",
      "0." + million0 + "1e1000310",
  };
  for (const auto& text : refused) {
    double value = 42;
    EXPECT_FALSE(num::parseAmount(text, value)) << text.substr(0, 40);
    EXPECT_FALSE(num::parseJsonNumber(text, value)) << text.substr(0, 40);
    EXPECT_EQ(value, 42) << text.substr(0, 40);
  }
}

}  // namespace
